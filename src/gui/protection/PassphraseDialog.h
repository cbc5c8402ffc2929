#pragma once
// A passphrase, typed masked: once to unlock or remove a protection, twice (with its strength
// shown) to make one.

#include "ports/Dialogs.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace quillmar::gui {

class PassphraseDialog : public QDialog
{
    Q_OBJECT
public:
    PassphraseDialog(const shell::PassphraseRequest& request, QWidget* parent);
    // The passphrase typed (empty when cancelled), taken out of the fields: the caller holds
    // the only copy and wipes it after use (content::WipeText).
    QString takePassphrase();

private:
    void check();

    bool confirm = false;
    QLineEdit* first = nullptr;
    QLineEdit* again = nullptr;
    QLabel* strength = nullptr;
    QPushButton* ok = nullptr;
};

} // namespace quillmar::gui
