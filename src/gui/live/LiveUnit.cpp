#include "LiveUnit.h"

#include "favorites/Favorites.h"
#include "noteeditor/NoteEditorWidget.h"
#include "outline/OutlineModel.h"
#include "outline/OutlineView.h"
#include "platform/QtStatusDisplay.h"
#include "store/ChangeStamps.h"
#include "store/SettingsStore.h"
#include "window/CommandTable.h"

#include <QApplication>
#include <QEvent>
#include <QFileSystemWatcher>
#include <QPointer>
#include <QScrollBar>
#include <QSocketNotifier>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>

namespace quillmar::gui {

namespace {
// Input this recent means the user is at work; changes wait for a pause.
constexpr int kQuietAfterInputMs = 1200;
// A reload that could not be made (this copy's own changes must be stored first, or its note
// could not be saved) is tried again after this long.
constexpr int kRetryPostponedMs = 10000;
} // namespace

LiveUnit::LiveUnit(const WindowParts& parts) : FeatureUnit(parts), watch(parts.session)
{
    timer = new QTimer(this);
    timer->setInterval(kLookEveryMs);
    connect(timer, &QTimer::timeout, this, [this] { lookNow(); });
    soon = new QTimer(this);
    soon->setSingleShot(true);
    soon->setInterval(50);
    connect(soon, &QTimer::timeout, this, [this] { lookNow(); });
    files = new QFileSystemWatcher(this);
    // A local disk tells of a write at once; shares may not, and the timer goes on regardless.
    connect(files, &QFileSystemWatcher::fileChanged, this, [this] { soon->start(); });
    sinceInput.start();
    qApp->installEventFilter(this);
    applySettings();
}

LiveUnit::~LiveUnit()
{
    qApp->removeEventFilter(this);
}

void LiveUnit::addCommands(CommandTable&) {}

void LiveUnit::applySettings()
{
    enabled = parts.settings.isOn(shell::Setting::ShowOtherCopiesChanges);
    if (enabled) {
        timer->start();
    } else {
        timer->stop();
        pending = {};
    }
}

bool LiveUnit::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::InputMethod:
        sinceInput.restart();
        break;
    default:
        break;
    }
    return FeatureUnit::eventFilter(watched, event);
}

void LiveUnit::follow()
{
    store::NotesStore& st = session().store;
    const QString open = st.DBIsOpen ? st.OpenDBPath : QString();
    if (open != followed) {
        followed = open;
        pending = {};
        if (!files->files().isEmpty())
            files->removePaths(files->files());
        delete notices;
        if (!open.isEmpty()) {
            // Once per database: the index of change stamps (and a server's notices); a Reader
            // changes nothing in the file, not even that.
            if (session().AccessLevel > access::Reader)
                store::PrepareChangeReads(st.NotesDB);
            watch.restart();
        }
    }
    if (open.isEmpty())
        return;
    if (!st.NotesDB.isServer()) {
        // A file replaced as a whole drops out of the watcher: watched again.
        if (files->files().isEmpty())
            files->addPath(open);
        return;
    }
    const int socket = st.NotesDB.changeSocket();
    if (notices && int(notices->socket()) != socket)
        delete notices;
    if (!notices && socket >= 0) {
        notices = new QSocketNotifier(socket, QSocketNotifier::Read, this);
        connect(notices, &QSocketNotifier::activated, this, [this] {
            if (session().store.DBIsOpen && session().store.NotesDB.takeChangeNotices())
                soon->start();
        });
    }
}

bool LiveUnit::userBusy() const
{
    return parts.commands.running() || QApplication::activeModalWidget() ||
           QApplication::activePopupWidget() || QGuiApplication::mouseButtons() != Qt::NoButton ||
           sinceInput.elapsed() < kQuietAfterInputMs || parts.status.working() ||
           session().OutlineBusy;
}

void LiveUnit::lookNow()
{
    if (!enabled)
        return;
    shell::Session& s = session();
    // Never inside a command's own work (its dialogs and progress run the event loop).
    if (s.OutlineBusy || parts.status.working() ||
        (s.store.DBIsOpen && s.store.NotesDB.inTransaction()))
        return;
    follow();
    if (followed.isEmpty()) {
        pending = {};
        return;
    }
    if (s.store.NotesDB.isServer())
        s.store.NotesDB.takeChangeNotices(); // read here: the look below sees what they tell
    pending.merge(watch.look());
    if (!pending.any() || userBusy())
        return;
    if (sincePostponed.isValid() && sincePostponed.elapsed() < kRetryPostponedMs)
        return;
    show();
}

void LiveUnit::show()
{
    shell::Session& s = session();
    // The place the user sees: the outline's scroll position, and the caret in the note.
    QScrollBar* bar = parts.tree->verticalScrollBar();
    const int scrolled = bar->value();
    // The branch at the top of the view stays there: the scroll position alone would move the
    // view by the rows another copy added or removed above it.
    auto* model = qobject_cast<OutlineModel*>(parts.tree->model());
    const outline::Node* topNode =
        model ? model->nodeAt(parts.tree->indexAt(QPoint(1, 1))) : nullptr;
    const QString topKey = topNode ? topNode->key() : QString();
    QTextEdit* text = parts.editor->editor();
    const QString noteKey = s.currentNode ? s.currentNode->key() : QString();
    const int anchor = text->textCursor().anchor();
    const int caret = text->textCursor().position();
    const int noteScroll = text->verticalScrollBar()->value();
    // The keyboard stays where the user had it: the reload selects a branch in the outline,
    // and a key typed next must not land there.
    const QPointer<QWidget> focused = QApplication::focusWidget();

    const live::Shown shown = live::ShowChanges(s, pending);
    if (shown.postponed) {
        sincePostponed.start();
        return;
    }
    sincePostponed.invalidate();
    // What showing them wrote (the user's typing, saved before the reload) is not news; what
    // another copy committed meanwhile is, and is shown next (the look compares with the
    // outline the reload read).
    pending = watch.look();
    if (shown.reloaded) {
        const outline::Node* top = topKey.isEmpty() ? nullptr : s.outline.item(topKey);
        if (top)
            parts.tree->scrollTo(model->indexOf(top), QAbstractItemView::PositionAtTop);
        else
            bar->setValue(scrolled);
    }
    if (s.currentNode && s.currentNode->key() == noteKey && !s.EditsPending) {
        const int end = text->document()->characterCount() - 1;
        QTextCursor cursor = text->textCursor();
        cursor.setPosition(qMin(anchor, end));
        cursor.setPosition(qMin(caret, end), QTextCursor::KeepAnchor);
        text->setTextCursor(cursor);
        text->verticalScrollBar()->setValue(noteScroll);
    }
    if (focused && focused->isVisible() && focused->isEnabled() &&
        QApplication::focusWidget() != focused)
        focused->setFocus(Qt::OtherFocusReason);
    const QString line = shown.statusText();
    if (!line.isEmpty()) {
        ++s.OtherCopiesShown;
        parts.status.setStatus(line);
    }
    // Another copy may have added or removed favorites: the tray, the drop-down list and the
    // Tree menu's Add/Remove follow.
    if (shown.reloaded || !shown.changes.empty()) {
        favorites::FavoritesMayHaveChanged(s);
        s.notify([](shell::SessionObserver& o) { o.othersChangesShown(); });
    }
    parts.commands.refresh();
}

} // namespace quillmar::gui
