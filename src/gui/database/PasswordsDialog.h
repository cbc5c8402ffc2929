#pragma once
// The Passwords dialog: the four passwords (Owner required, the others optional) and the
// Reader privileges. It only collects values; the caller validates and stores them.

#include "ports/Dialogs.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;

namespace quillmar::gui {

class PasswordsDialog : public QDialog
{
    Q_OBJECT
public:
    PasswordsDialog(const shell::PasswordsDialogData& data, QWidget* parent = nullptr);
    shell::PasswordsDialogData result() const { return values; }

private:
    void finish(shell::PasswordsDialogData::Action action);

    QLineEdit* PassWord[4] = {};
    QCheckBox* Priv[4] = {};
    // Beside the Author, Contributor and Reader boxes of a protected database.
    QCheckBox* RemoveLevel[3] = {};
    shell::PasswordsDialogData values;
};

} // namespace quillmar::gui
