#include "HelpUnit.h"

#include "QuickGuideDialog.h"
#include "ports/Product.h"
#include "session/NoteText.h"
#include "window/CommandTable.h"

#include <QMainWindow>
#include <QMessageBox>

namespace quillmar::gui {

void HelpUnit::addCommands(CommandTable& table)
{
    table.add({.menu = QStringLiteral("mHelp"),
               .order = 10,
               .name = QStringLiteral("mHelpDetails6"),
               .caption = QStringLiteral("&About"),
               .run = [this] { showAbout(); }});
    table.add({.menu = QStringLiteral("mHelp"),
               .order = 30,
               .name = QStringLiteral("mHelpCaseStudy"),
               .caption = QStringLiteral("&Show Quick Guide"),
               .run = [this] { showQuickGuide(); }});
}

void HelpUnit::showQuickGuide()
{
    (void)content::CheckEdits(session()); // the guide replaces no note
    QuickGuideDialog guide(parts.settings, parts.window);
    guide.exec();
}

void HelpUnit::showAbout()
{
    QMessageBox::about(
        parts.window,
        QStringLiteral("About ") + shell::ProgramTitle().section(QLatin1Char('v'), 0, 0).trimmed(),
        shell::ProgramTitle() + QStringLiteral("\n\nAn outliner for notes that save themselves."));
}

} // namespace quillmar::gui
