#pragma once
// frmReplace: the text to find across the search results and its replacement. Cancel puts
// "Cancel" into both boxes, which the command takes as cancelled.

#include "ports/Dialogs.h"

#include <QDialog>

class QLineEdit;

namespace quillmar::gui {

class ReplaceDialog : public QDialog
{
    Q_OBJECT
public:
    explicit ReplaceDialog(QWidget* parent = nullptr);
    shell::ReplaceAnswer answer() const;

private:
    QLineEdit* txtReplace = nullptr;
    QLineEdit* txtWith = nullptr;
};

} // namespace quillmar::gui
