/*
 * Builds the two-field form for a global replace and gives its texts back through answer. Proceed
 * accepts them as typed, while a rejection overwrites both first, so the caller can read answer
 * the same way however the dialog ended.
 */
#include "ReplaceDialog.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace quillmar::gui {

ReplaceDialog::ReplaceDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmReplace"));
    setWindowTitle(QStringLiteral("Global Replace Across Search Results"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    if (parent)
        setWindowIcon(parent->windowIcon());
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    txtReplace = new QLineEdit(this);
    txtReplace->setObjectName(QStringLiteral("txtReplace"));
    txtWith = new QLineEdit(this);
    txtWith->setObjectName(QStringLiteral("txtWith"));
    form->addRow(QStringLiteral("&Replace:"), txtReplace);
    form->addRow(QStringLiteral("&With:"), txtWith);
    layout->addLayout(form);
    auto* note =
        new QLabel(QStringLiteral("NOTE ... The replacement text is case sensitive."), this);
    note->setObjectName(QStringLiteral("lblNote"));
    layout->addWidget(note);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* proceed = new QPushButton(QStringLiteral("&Proceed"), this);
    proceed->setObjectName(QStringLiteral("cmdProceed"));
    // As the default button, Proceed is also what Enter in either field presses.
    proceed->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("&Cancel"), this);
    cancel->setObjectName(QStringLiteral("cmdCancel"));
    buttons->addWidget(proceed);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(proceed, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Tied to the dialog's rejected signal and not to the button, so Escape and closing the window
    // are covered as well. The word is what the command recognises, so it cannot be changed or
    // translated here alone.
    connect(this, &QDialog::rejected, this, [this] {
        txtReplace->setText(QStringLiteral("Cancel"));
        txtWith->setText(QStringLiteral("Cancel"));
    });
    setMinimumWidth(420);
}

shell::ReplaceAnswer ReplaceDialog::answer() const
{
    // The texts go out untrimmed: spaces at either end are kept.
    return {txtReplace->text(), txtWith->text()};
}

} // namespace quillmar::gui
