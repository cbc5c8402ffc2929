#pragma once
// The new-database dialog: the description that becomes the root's title, and whether the
// root's branches are sorted. Apostrophes and "|" are refused while typing.

#include "ports/Dialogs.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;

namespace quillmar::gui {

class NewDatabaseDialog : public QDialog
{
    Q_OBJECT
public:
    NewDatabaseDialog(bool sortedByDefault, QWidget* parent = nullptr);
    shell::NewDatabaseAnswer answer() const { return result; }

private:
    void textEdited(const QString& text);
    void apply();

    QLineEdit* DBDesc = nullptr;
    QCheckBox* chkSorted = nullptr;
    shell::NewDatabaseAnswer result;
};

} // namespace quillmar::gui
