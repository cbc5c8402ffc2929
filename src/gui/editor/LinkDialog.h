#pragma once
// The note's link dialog (Ctrl+K): a web address, a file, or a branch of the outline chosen
// from a list its filter narrows, and the text the link shows.

#include <QDialog>
#include <QString>
#include <functional>
#include <vector>

class QLineEdit;
class QListWidget;

namespace quillmar::gui {

struct LinkBranch
{
    QString key;
    QString path; // the branch's titles from the top, as "Garden ~ Apples"
};

class LinkDialog : public QDialog
{
    Q_OBJECT
public:
    // branches: what the list offers (asked again as the filter changes: at most limit each).
    LinkDialog(const QString& href, const QString& text,
               std::function<std::vector<LinkBranch>(const QString& filter, int limit)> branches,
               QWidget* parent);

    // The link chosen: a branch's link, else the address (a file as a file address).
    QString href() const;
    QString text() const;

private:
    void fill();

    std::function<std::vector<LinkBranch>(const QString&, int)> branches;
    QLineEdit* address = nullptr;
    QLineEdit* shown = nullptr;
    QLineEdit* filter = nullptr;
    QListWidget* list = nullptr;
};

} // namespace quillmar::gui
