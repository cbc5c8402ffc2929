/*
 * Puts the protection commands into the Tree menu, keeps the editor sealed while the current note
 * cannot be read, and locks the unlocked branches after a stretch without input. The idle lock has
 * two halves: an application-wide event filter restarts sinceInput at key presses, mouse presses
 * and wheel turns, and a repeating timer calls lookIdle, which compares the time elapsed with the
 * setting. The commands' enabling conditions read the session afresh whenever they are called.
 */
#include "ProtectionUnit.h"

#include "noteeditor/NoteEditorWidget.h"
#include "platform/QtStatusDisplay.h"
#include "protection/Protection.h"
#include "session/Session.h"
#include "store/SettingsStore.h"
#include "window/CommandTable.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>

namespace quillmar::gui {

ProtectionUnit::ProtectionUnit(const WindowParts& parts) : FeatureUnit(parts)
{
    // elapsed() is undefined until the timer has been started, so this comes before lookIdle can
    // run.
    sinceInput.start();
    qApp->installEventFilter(this);
    // A minute's length can be shortened for tests (QUILLMAR_LOCK_MINUTE_MS).
    const int minute = qEnvironmentVariableIntValue("QUILLMAR_LOCK_MINUTE_MS");
    minuteMs = minute > 0 ? minute : 60 * 1000;
    idle = new QTimer(this);
    // A quarter of a minute's length, held between 50 ms and 15 s: 60000 ms gives 15000, while a
    // minute of 100 ms gives 25, raised to 50.
    idle->setInterval(std::min(15 * 1000, std::max(50, minuteMs / 4)));
    connect(idle, &QTimer::timeout, this, [this] { lookIdle(); });
    idle->start();
    settingsChanged();
}

void ProtectionUnit::addCommands(CommandTable& table)
{
    const auto writable = [this] {
        return session().store.DBIsOpen && !session().store.ReadOnly && session().currentNode;
    };
    table.add({.menu = QStringLiteral("mTree"),
               .order = 95,
               .name = QStringLiteral("mTreeProtect"),
               .caption = QStringLiteral("Protect T&his Branch With A Passphrase ..."),
               .refusedWhileResults = true,
               .enabled = writable,
               .run = [this] { protection::ProtectBranchCommand(session()); }});
    table.add({.menu = QStringLiteral("mTree"),
               .order = 96,
               .name = QStringLiteral("mTreeUnlock"),
               .caption = QStringLiteral("Unlock Protected Branch ..."),
               .keys = QKeySequence(QStringLiteral("Ctrl+Shift+U")),
               .enabled = [this] { return session().store.DBIsOpen; },
               .run = [this] { protection::UnlockBranchCommand(session()); }});
    table.add({.menu = QStringLiteral("mTree"),
               .order = 97,
               .name = QStringLiteral("mTreeLockAll"),
               .caption = QStringLiteral("Lock Protected Branches"),
               .keys = QKeySequence(QStringLiteral("Ctrl+Shift+L")),
               .enabled = [this] { return !session().Unlocked.empty(); },
               .run = [this] { protection::LockAllCommand(session()); }});
    table.add({.menu = QStringLiteral("mTree"),
               .order = 98,
               .name = QStringLiteral("mTreeRemoveProtection"),
               .caption = QStringLiteral("Remove Protection And Decr&ypt The Notes ..."),
               .refusedWhileResults = true,
               .enabled = writable,
               .run = [this] { protection::RemoveProtectionCommand(session()); }});
}

// A note that cannot be read cannot be edited (the editor joins this to the access rule).
void ProtectionUnit::nodeClicked(outline::Node*)
{
    parts.editor->setSealed(session().store.DBIsOpen && session().NoteSealed);
}

void ProtectionUnit::settingsChanged()
{
    // Text that is no number becomes 0 and a negative number is raised to 0; lookIdle then never
    // locks.
    lockAfterMinutes =
        std::max(0, parts.settings.get(shell::Setting::LockProtectedMinutes).toInt());
}

// Only notes the time of the input; whether the event goes on to its receiver is left to the base
// class.
bool ProtectionUnit::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::Wheel:
        sinceInput.restart();
        break;
    default:
        break;
    }
    return FeatureUnit::eventFilter(watched, event);
}

void ProtectionUnit::lookIdle()
{
    shell::Session& s = session();
    // With 10 minutes of 60000 ms the limit is 600000 ms. The product is taken in 64 bits, since
    // 40000 minutes would already exceed a 32-bit int.
    if (lockAfterMinutes <= 0 || s.Unlocked.empty() ||
        sinceInput.elapsed() < qint64(lockAfterMinutes) * minuteMs)
        return;
    // Never inside a command's own work (its dialogs and progress run the event loop): the
    // lock waits for it to end.
    if (parts.commands.running() || parts.status.working() || s.OutlineBusy ||
        (s.store.DBIsOpen && s.store.NotesDB.inTransaction()) ||
        QApplication::activeModalWidget() || QApplication::activePopupWidget())
        return;
    // A lock held back above leaves sinceInput running, so a later tick gets here without waiting
    // out the whole time again.
    protection::LockAll(session());
}

} // namespace quillmar::gui
