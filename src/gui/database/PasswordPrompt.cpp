/*
 * Asks for a password and leaves the decision to the function passed in, so the dialog knows
 * nothing of how passwords are stored. Closing it in another way than by a successful Apply leaves
 * granted() false.
 */
#include "PasswordPrompt.h"

#include "widgets/PictureList.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace quillmar::gui {

PasswordPrompt::PasswordPrompt(const QString& databaseName,
                               std::function<bool(const QString&)> tryPassword, QWidget* parent)
    : QDialog(parent), check(std::move(tryPassword))
{
    setObjectName(QStringLiteral("frmCheckPW"));
    setWindowTitle(QStringLiteral("Password Verification For ... "));
    if (parent)
        setWindowIcon(parent->windowIcon());
    auto* layout = new QVBoxLayout(this);
    auto* frame = new QGroupBox(databaseName, this);
    frame->setObjectName(QStringLiteral("Frame1"));
    auto* row = new QHBoxLayout(frame);
    auto* picture = new QLabel(frame);
    picture->setPixmap(PictureList::pixmap(QStringLiteral("Password")));
    row->addWidget(picture);
    auto* label = new QLabel(QStringLiteral("&Password:"), frame);
    row->addWidget(label);
    PWValue = new QLineEdit(frame);
    PWValue->setObjectName(QStringLiteral("PWValue"));
    // The typed characters are masked on the screen; text() still returns them as typed.
    PWValue->setEchoMode(QLineEdit::Password);
    label->setBuddy(PWValue);
    row->addWidget(PWValue, 1);
    layout->addWidget(frame);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* apply = new QPushButton(QStringLiteral("&Apply"), this);
    apply->setObjectName(QStringLiteral("PWInput"));
    apply->setDefault(true);
    buttons->addWidget(apply);
    layout->addLayout(buttons);
    connect(apply, &QPushButton::clicked, this, &PasswordPrompt::apply);
    PWValue->setFocus();
    setMinimumWidth(380);
}

void PasswordPrompt::apply()
{
    // A missing check function counts as a refusal, since calling an empty std::function would
    // throw. The flag is set before accept() ends the dialog, so granted() is right when the
    // caller goes on.
    if (check && check(PWValue->text())) {
        accepted = true;
        accept();
        return;
    }
    // The refused text is selected, so the next attempt overwrites it.
    PWValue->selectAll();
    PWValue->setFocus();
}

} // namespace quillmar::gui
