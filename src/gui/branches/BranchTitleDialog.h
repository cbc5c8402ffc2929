#pragma once
// The Branch Properties dialog: the title of a new or renamed branch, when the database lets
// the user choose pictures the branch's picture from the icon toolbar, and when editing (Author
// and above) the document the branch refers to.

#include "ports/Dialogs.h"

#include <QDialog>
#include <QIcon>
#include <vector>

class QLabel;
class QLineEdit;

namespace quillmar::gui {

class BranchTitleDialog : public QDialog
{
    Q_OBJECT
public:
    BranchTitleDialog(const shell::BranchTitleRequest& request, const std::vector<QIcon>& pictures,
                      QWidget* parent = nullptr);
    shell::BranchTitleAnswer answer() const { return result; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void textEdited(const QString& text);
    void accept() override;
    void choosePicture(int index);
    void browse(bool folder);

    QLineEdit* txtSiteTitle = nullptr;
    QLabel* SelectedImage = nullptr;
    QWidget* IconToolbar = nullptr;
    QLineEdit* txtDocumentLocation = nullptr;
    QLineEdit* txtDocumentDescription = nullptr;
    std::vector<QIcon> icons;
    shell::BranchTitleAnswer result;
    int image = 0;
};

} // namespace quillmar::gui
