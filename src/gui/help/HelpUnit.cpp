#include "HelpUnit.h"

#include "AboutDialog.h"
#include "favorites/Favorites.h"
#include "help/QuickGuideDialog.h"
#include "ports/Product.h"
#include "session/Documents.h"
#include "session/NoteText.h"
#include "window/CommandTable.h"

#include <QDir>
#include <QMainWindow>

namespace quillmar::gui {

void HelpUnit::addCommands(CommandTable& table)
{
    // About goes straight to its dialog, without the CheckEdits call the other entries make.
    table.add({.menu = QStringLiteral("mHelp"),
               .order = 10,
               .name = QStringLiteral("mHelpDetails6"),
               .caption = QStringLiteral("&About"),
               .run = [this] { showAbout(); }});
    table.add({.menu = QStringLiteral("mHelp"),
               .order = 20,
               .name = QStringLiteral("mHelpIntro"),
               .caption = QStringLiteral("&Introduction To Using Quillmar"),
               .run = [this] {
                   (void)content::CheckEdits(session());
                   // The result of CheckEdits is dropped, so the page is launched whatever it
                   // returned. With a template folder of C:/Data the path becomes C:\Data\Help
                   // Intro.html on Windows.
                   content::LaunchDocument(
                       session(), QStringLiteral("Help Intro"),
                       QDir::toNativeSeparators(QDir(session().store.templateFolder())
                                                    .filePath(QStringLiteral("Help Intro.html"))));
               }});
    table.add({.menu = QStringLiteral("mHelp"),
               .order = 30,
               .name = QStringLiteral("mHelpCaseStudy"),
               .caption = QStringLiteral("&Show Quick Guide"),
               .run = [this] { showQuickGuide(); }});
    table.add({.menu = QStringLiteral("mHelp"),
               .order = 40,
               .name = QStringLiteral("mHelpZephiAccessList"),
               .caption = QStringLiteral("Learn More About Building A &Quillmar Favorites List"),
               .run = [this] {
                   (void)content::CheckEdits(session());
                   favorites::OpenFavoritesHelp(session());
               }});
}

void HelpUnit::showQuickGuide()
{
    (void)content::CheckEdits(session()); // the guide replaces no note
    // exec() returns when the guide is closed, so the local object lives as long as it is on
    // screen.
    QuickGuideDialog guide(parts.settings, parts.window);
    guide.exec();
}

void HelpUnit::showAbout()
{
    AboutDialog about(session(), parts.window);
    about.exec();
}

} // namespace quillmar::gui
