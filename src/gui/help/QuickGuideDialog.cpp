#include "QuickGuideDialog.h"

#include "store/SettingsStore.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace quillmar::gui {

QString QuickGuideDialog::builtInText()
{
    const QStringList lines = {
        QStringLiteral("Quillmar Quick Guide"),
        QStringLiteral("* We have provided an introduction Quillmar database to help you."),
        QStringLiteral("* Create your own Quillmar database(s) as quickly as you wish."),
        QStringLiteral("* Use the outline tree on the left to organize your information."),
        QStringLiteral("* Add branches to outline tree to any level you wish."),
        QStringLiteral("* Use drag and drop to rearrange the tree branches."),
        QStringLiteral("* While positioned on a tree branch, add your text on the right."),
        QStringLiteral("* Your text will be automatically saved for you.")};
    return lines.join(QStringLiteral("\n\n")) + QLatin1Char('\n');
}

QuickGuideDialog::QuickGuideDialog(shell::SettingsStore& settings, QWidget* parent)
    : QDialog(parent), settings(settings)
{
    setObjectName(QStringLiteral("frmQuickGuide"));
    setWindowTitle(QStringLiteral("Quillmar Quick Guide"));
    if (parent)
        setWindowIcon(parent->windowIcon());
    auto* layout = new QVBoxLayout(this);
    chkShowOnStartup = new QCheckBox(QStringLiteral("Show On Program Startup"), this);
    chkShowOnStartup->setObjectName(QStringLiteral("chkShowOnStartup"));
    chkShowOnStartup->setChecked(settings.isOn(shell::Setting::ShowQuickGuide));
    layout->addWidget(chkShowOnStartup);
    txtQuickGuide = new QPlainTextEdit(this);
    txtQuickGuide->setObjectName(QStringLiteral("txtQuickGuide"));
    const QString saved = settings.get(shell::Setting::QuickGuide);
    txtQuickGuide->setPlainText(saved.isEmpty() ? builtInText() : saved);
    layout->addWidget(txtQuickGuide, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    resize(520, 420);
}

void QuickGuideDialog::done(int result)
{
    settings.setOn(shell::Setting::ShowQuickGuide, chkShowOnStartup->isChecked());
    settings.set(shell::Setting::QuickGuide, txtQuickGuide->toPlainText());
    QDialog::done(result);
}

} // namespace quillmar::gui
