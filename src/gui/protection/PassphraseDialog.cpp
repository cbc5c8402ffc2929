/*
 * Builds the passphrase prompt and decides when it can be accepted. The request's confirm flag
 * settles whether the second field and the strength line exist; each change of text then runs
 * check, which alone sets the state of OK. Once the dialog has ended, takePassphrase hands the
 * text over and empties the fields, so it yields the passphrase only once.
 */
#include "PassphraseDialog.h"
#include "session/Sealing.h"

#include "protection/Protection.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace quillmar::gui {

PassphraseDialog::PassphraseDialog(const shell::PassphraseRequest& request, QWidget* parent)
    : QDialog(parent), confirm(request.confirm)
{
    setObjectName(QStringLiteral("PassphraseDialog"));
    setWindowTitle(request.title);
    auto* layout = new QVBoxLayout(this);
    auto* message = new QLabel(request.message, this);
    message->setWordWrap(true);
    message->setObjectName(QStringLiteral("lblPassphraseMessage"));
    layout->addWidget(message);
    auto* form = new QFormLayout;
    first = new QLineEdit(this);
    first->setObjectName(QStringLiteral("txtPassphrase"));
    first->setEchoMode(QLineEdit::Password);
    first->setMinimumWidth(280);
    form->addRow(QStringLiteral("&Passphrase:"), first);
    // Without confirm, again and strength stay null, so code that uses them has to test for that
    // first.
    if (confirm) {
        again = new QLineEdit(this);
        again->setObjectName(QStringLiteral("txtPassphraseAgain"));
        again->setEchoMode(QLineEdit::Password);
        form->addRow(QStringLiteral("&Once more:"), again);
        strength = new QLabel(this);
        strength->setObjectName(QStringLiteral("lblStrength"));
        form->addRow(QStringLiteral("Strength:"), strength);
    }
    layout->addLayout(form);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    ok = buttons->button(QDialogButtonBox::Ok);
    layout->addWidget(buttons);
    connect(first, &QLineEdit::textChanged, this, &PassphraseDialog::check);
    if (again)
        connect(again, &QLineEdit::textChanged, this, &PassphraseDialog::check);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // textChanged comes only with a change, so OK gets its state for the still empty fields here.
    check();
}

void PassphraseDialog::check()
{
    const QString typed = first->text();
    // A passphrase for an existing protection needs only some text; the minimum length applies to
    // new ones alone.
    if (!confirm) {
        ok->setEnabled(!typed.isEmpty());
        return;
    }
    const QString word = protection::StrengthOf(typed);
    const bool same = typed == again->text();
    // The mismatch is not mentioned while the second field is empty: "abc" alone shows just the
    // strength word, "abc" with "ab" adds the remark.
    strength->setText(typed.isEmpty() ? QString()
                      : !same && !again->text().isEmpty()
                          ? word + QStringLiteral(" (the two do not match)")
                          : word);
    ok->setEnabled(same && typed.size() >= protection::kMinPassphraseLength);
}

QString PassphraseDialog::takePassphrase()
{
    // The fields let go of their text, so that the returned string owns its buffer alone.
    QString typed = first->text();
    QString confirmation = again ? again->text() : QString();
    first->clear();
    if (again)
        again->clear();
    // Copies of a QString share one buffer until one is written to, so the wipe has to come after
    // the fields are cleared.
    content::WipeText(confirmation);
    if (result() != QDialog::Accepted)
        content::WipeText(typed);
    return typed;
}

} // namespace quillmar::gui
