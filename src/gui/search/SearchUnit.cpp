/*
 * Shows the hits of a search in a pane laid over the outline and offers the search commands.
 * searchChanged decides between setUpPane and hidePane; the pane's rows run parallel to
 * session().Contents, so a row number serves both. Choosing a row opens its note through
 * paneEntryChosen, while nodeClicked works the other way and moves the row to the note shown. The
 * flag syncing separates the two: it is set while code changes the selection, so that only a
 * user's choice opens a note. A short timer then selects the found text in the editor.
 */
#include "SearchUnit.h"

#include "noteeditor/NoteEditorWidget.h"
#include "outline/OutlineView.h"
#include "search/Search.h"
#include "search/SearchResults.h"
#include "session/ContentsList.h"
#include "session/Guards.h"
#include "session/NoteText.h"
#include "session/Selection.h"
#include "widgets/PictureList.h"
#include "window/CommandTable.h"

#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace quillmar::gui {

namespace {

// The pane is built for fewer hits than this; the hits remain in the contents list.
constexpr int kPaneLimit = 200;
// Counted from 1: setUpPane subtracts 1 and so takes the element at index 84.
constexpr int kHitPanePicture = 85;

} // namespace

SearchUnit::SearchUnit(const WindowParts& parts) : FeatureUnit(parts)
{
    // The pane lies over the outline: a child of the splitter's parent, never of the splitter,
    // which would make it a column of its own.
    QWidget* splitter = parts.tree->parentWidget();
    QWidget* host = splitter->parentWidget() ? splitter->parentWidget() : splitter;
    fmeTaskPane = new QFrame(host);
    fmeTaskPane->setObjectName(QStringLiteral("fmeTaskPane"));
    fmeTaskPane->setFrameShape(QFrame::StyledPanel);
    fmeTaskPane->setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(fmeTaskPane);
    layout->setContentsMargins(0, 0, 0, 0);
    lblTaskPaneHeader = new QLabel(fmeTaskPane);
    lblTaskPaneHeader->setObjectName(QStringLiteral("lblTaskPaneHeader"));
    lblTaskPaneHeader->setStyleSheet(QStringLiteral("background: #ffffe0; padding: 2px;"));
    lblTaskPaneHeader->installEventFilter(this);
    // Long criteria wrap onto further lines instead of being cut off at the pane's edge.
    lblTaskPaneHeader->setWordWrap(true);
    layout->addWidget(lblTaskPaneHeader);
    TaskPane = new QListWidget(fmeTaskPane);
    TaskPane->setObjectName(QStringLiteral("TaskPane"));
    TaskPane->setFont(QFont(QStringLiteral("Georgia"), 11));
    // Mouse presses on a scrolling list go to its viewport, so a filter on the list itself would
    // miss the right click.
    TaskPane->viewport()->installEventFilter(this);
    layout->addWidget(TaskPane, 1);
    fmeTaskPane->hide();
    // Without the test of syncing, filling the pane or following the outline would open a note by
    // itself.
    connect(TaskPane, &QListWidget::currentRowChanged, this, [this](int row) {
        if (!syncing)
            paneEntryChosen(row);
    });
    // Choosing a hit in the contents box chooses it in the pane too.
    connect(parts.contents, qOverload<int>(&QComboBox::activated), this, [this](int row) {
        if (!fmeTaskPane->isVisible() || row < 0 || row >= TaskPane->count())
            return;
        // Changing the row emits currentRowChanged, and paneEntryChosen opens the note from there;
        // syncing is deliberately not set here.
        TaskPane->setCurrentRow(row);
        TaskPane->setFocus();
    });
    // The pane follows the outline's place and size.
    parts.tree->installEventFilter(this);
    // When the splitter moves within the host, the outline keeps its place inside the splitter and
    // gets no Move event of its own, so both are watched.
    if (splitter != host)
        splitter->installEventFilter(this);
    tmrFindItems = new QTimer(this);
    tmrFindItems->setSingleShot(true);
    // Each start() begins the 200 ms anew, so stepping quickly through hits highlights only in the
    // note where the stepping stops.
    tmrFindItems->setInterval(200);
    connect(tmrFindItems, &QTimer::timeout, this, [this] { highlightHit(); });
}

void SearchUnit::addCommands(CommandTable& table)
{
    table.resultsGuard = [this] { return shell::RefusedWhileResults(session()); };
    table.add({.image = ToolbarImage{Image::ResultsPanel, 1, 5, QStringLiteral("TextSearch"),
                                     QStringLiteral("Toggle Search Results Panel"), false},
               .run = [this] { togglePane(); }});
    const QString P = QStringLiteral("Quillmar");
    // These conditions are copied into the table but read the session when called, so they answer
    // for the state at that moment.
    const auto hasOutline = [this] { return session().outline.count() > 0; };
    const auto hits = [this] { return session().ContentsHoldHits; };
    table.add({.menu = QStringLiteral("mFile"),
               .order = 60,
               .name = QStringLiteral("mFileOptions8"),
               .caption = QStringLiteral("&Search Entire ") + P + QStringLiteral(" Database"),
               .keys = QKeySequence(QStringLiteral("Ctrl+F")),
               .image = ToolbarImage{Image::SearchDatabase, 1, 3, QStringLiteral("Search"),
                                     QStringLiteral("Search Entire Database")},
               .enabled = hasOutline,
               .run = [this] { search::SearchCommand(session(), false); }});
    // Shared by the File and Tree menus, which keeps the two entries doing the same.
    const auto branchOnly = [this] { search::SearchCommand(session(), true); };
    table.add({.menu = QStringLiteral("mFile"),
               .order = 70,
               .name = QStringLiteral("mFileOptions9"),
               .caption = QStringLiteral("Search Selected &Branch Only"),
               .enabled = hasOutline,
               .run = branchOnly});
    table.add({.menu = QStringLiteral("mTree"),
               .order = 20,
               .name = QStringLiteral("mTreeSearchBranch"),
               .caption = QStringLiteral("Search Selected &Branch Only"),
               .enabled = hasOutline,
               .run = branchOnly});
    table.add({.menu = QStringLiteral("mFilePrintSR"),
               .order = 10,
               .name = QStringLiteral("mFileSearchPrev"),
               .caption = QStringLiteral("&Prev Search Result"),
               .keys = QKeySequence(Qt::Key_F8),
               .enabled = hits,
               .run = [this] { search::NextHit(session(), false); }});
    table.add({.menu = QStringLiteral("mFilePrintSR"),
               .order = 20,
               .name = QStringLiteral("mFileSearchNext"),
               .caption = QStringLiteral("&Next Search Result"),
               .keys = QKeySequence(Qt::Key_F9),
               .enabled = hits,
               .run = [this] { search::NextHit(session(), true); }});
    table.add({.menu = QStringLiteral("mFilePrintSR"),
               .order = 30,
               .name = QStringLiteral("mFileSearchClear"),
               .caption = QStringLiteral("&Clear Search Results ... Return To Full ") + P +
                          QStringLiteral(" Database"),
               // Back home to the whole outline; a picture in full colour, as an enabled
               // image should look.
               .image = ToolbarImage{Image::ClearResults, 1, 4, QStringLiteral("Root"),
                                     QStringLiteral("Clear Search Results"), false},
               .enabled = hits,
               .run = [this] { search::ClearSearchResults(session()); }});
    addResultCommands(table);
}

void SearchUnit::addResultCommands(CommandTable& table)
{
    // Order 40 puts the line between Clear (30) and Replace (50).
    table.addSeparator(QStringLiteral("mFilePrintSR"), 40);
    table.add({.menu = QStringLiteral("mFilePrintSR"),
               .order = 50,
               .name = QStringLiteral("mFileSearchReplace"),
               .caption = QStringLiteral("Global &Replace Across Search Results"),
               .enabled = [this] { return session().ContentsHoldHits; },
               .run = [this] { search::GlobalReplaceCommand(session()); }});
    table.add({.menu = QStringLiteral("mFilePrintSR"),
               .order = 60,
               .name = QStringLiteral("mFileSRSave"),
               .caption = QStringLiteral("&Export Search Results To A Text File"),
               .enabled = [this] { return session().outline.count() > 0; },
               .run = [this] { search::ExportSearchResultsCommand(session()); }});
}

// Brings the menus, toolbar and pane into line with whether the contents list holds hits. It has
// to run after session().Contents and ContentsHoldHits are up to date, since it reads both.
void SearchUnit::searchChanged()
{
    CommandTable& table = parts.commands;
    const bool results = session().ContentsHoldHits;
    if (QAction* clear = table.image(Image::ClearResults))
        clear->setVisible(results);
    if (QAction* search = table.image(Image::SearchDatabase))
        search->setToolTip(results ? QStringLiteral("Search Within Current Search Results")
                                   : QStringLiteral("Search Entire Database"));
    if (QMenu* submenu = table.menu(QStringLiteral("mFilePrintSR")))
        submenu->menuAction()->setVisible(results);
    if (QAction* hold = table.action(QStringLiteral("HoldSR")))
        hold->setVisible(results);
    // 199 hits still get the pane, 200 do not. Going through hidePane in that case also empties a
    // pane left from an earlier search.
    if (results && session().Contents.size() < kPaneLimit)
        setUpPane(false);
    else
        hidePane();
    if (results)
        parts.tree->setFocus();
    table.refresh();
}

// With resizeOnly the pane is only placed and shown, keeping its header, rows and selection;
// otherwise it is also filled from the session's hits.
void SearchUnit::setUpPane(bool resizeOnly)
{
    // The pane is a child of the host, not of the outline, so the outline's corner is converted to
    // the host's coordinates. mapTo() needs the host to be an ancestor of the outline, which the
    // constructor's choice ensures.
    const QPoint at = parts.tree->mapTo(fmeTaskPane->parentWidget(), QPoint(0, 0));
    fmeTaskPane->setGeometry(at.x(), at.y(), parts.tree->width() + 4, parts.tree->height());
    if (!resizeOnly) {
        lblTaskPaneHeader->setText(QStringLiteral("       Search Results ... For: ( ") +
                                   session().SearchCriteria + QStringLiteral(" )"));
        QFont header(QStringLiteral("Georgia"), 9);
        lblTaskPaneHeader->setFont(header);
        if (QAction* toggle = parts.commands.image(Image::ResultsPanel))
            toggle->setVisible(true);
        session().ResultsPaneShown = true;
        // Clearing the list and choosing row 0 both change the current row; unguarded, that would
        // open the first hit's note while the pane is still being built.
        syncing = true;
        TaskPane->clear();
        const QIcon picture = PictureList::standardPictures()[size_t(kHitPanePicture - 1)];
        for (int row = 0; row < session().Contents.size(); ++row) {
            // The title: what follows the last " ~ ", or the first "... " for the root.
            const QString entry = search::ContentsText(session(), row);
            const qsizetype tilde = entry.lastIndexOf(QStringLiteral(" ~ "));
            // In "A ~ B ~ C" the last separator is at 5, and mid(8) gives "C". In "x... Notes"
            // there is none; the dots are at 1, and mid(5) gives "Notes".
            const QString title = tilde >= 0 ? entry.mid(tilde + 3)
                                             : entry.mid(entry.indexOf(QStringLiteral("... ")) + 4);
            TaskPane->addItem(new QListWidgetItem(picture, title));
        }
        TaskPane->setCurrentRow(0);
        syncing = false;
    }
    fmeTaskPane->show();
    fmeTaskPane->raise();
}

// Takes the pane out of use, toolbar button included, whereas togglePane only puts it out of sight
// and keeps its rows.
void SearchUnit::hidePane()
{
    fmeTaskPane->hide();
    TaskPane->clear();
    if (QAction* toggle = parts.commands.image(Image::ResultsPanel))
        toggle->setVisible(false);
    session().ResultsPaneShown = false;
    // togglePane may have hidden these two; with the pane gone they must be on offer again.
    for (const char* name : {"mFileSearchPrev", "mFileSearchNext"})
        if (QAction* a = parts.commands.action(QString::fromLatin1(name)))
            a->setVisible(true);
}

void SearchUnit::togglePane()
{
    fmeTaskPane->setVisible(!fmeTaskPane->isVisible());
    if (fmeTaskPane->isVisible()) {
        // Changes in the outline's size are ignored while the pane is hidden, so its place is
        // worked out again on showing.
        setUpPane(true);
    }
    // F8 and F9 are offered while the pane is not.
    for (const char* name : {"mFileSearchPrev", "mFileSearchNext"})
        if (QAction* a = parts.commands.action(QString::fromLatin1(name)))
            a->setVisible(!fmeTaskPane->isVisible());
}

void SearchUnit::paneEntryChosen(int row)
{
    shell::Session& s = session();
    // The row is tested first: an emptied list can report -1, and that must not reach CheckEdits.
    // If CheckEdits answers false, the present note stays open.
    if (row < 0 || row >= s.Contents.size() || !content::CheckEdits(s))
        return;
    if (outline::Node* node = s.outline.item(s.Contents[row].index)) {
        // Cleared only once CheckEdits has agreed to leave the note; any earlier, the mark of
        // pending edits would be gone before it was looked at.
        s.EditsPending = false;
        editing::NodeClick(s, node);
    }
}

void SearchUnit::popUpResultsMenu(const QPoint& at)
{
    if (QMenu* menu = parts.commands.menu(QStringLiteral("mFilePrintSR")))
        menu->popup(at);
}

bool SearchUnit::eventFilter(QObject* watched, QEvent* event)
{
    // The event is not consumed: the outline and splitter still handle their own move or resize.
    // setUpPane(true) leaves the rows alone, so dragging the splitter does not open notes.
    if ((watched == parts.tree || watched == parts.tree->parentWidget()) &&
        (event->type() == QEvent::Resize || event->type() == QEvent::Move) &&
        fmeTaskPane->isVisible())
        setUpPane(true);
    if (event->type() == QEvent::MouseButtonPress) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const QPoint at = mouse->globalPosition().toPoint();
        // The header: the Search Results submenu, and the header says no more than its name.
        if (watched == lblTaskPaneHeader) {
            popUpResultsMenu(at);
            // The criteria stay out of the header until the next setUpPane(false); a mere resize
            // does not bring them back.
            lblTaskPaneHeader->setText(QStringLiteral("       Search Results ..."));
            return true;
        }
        // Consuming the right press keeps the list from choosing the row under the mouse, which
        // would open its note. Other buttons pass on to the list.
        if (watched == TaskPane->viewport() && mouse->button() == Qt::RightButton) {
            popUpResultsMenu(at);
            return true;
        }
    }
    return FeatureUnit::eventFilter(watched, event);
}

// Called with the node now shown. While a search is active it starts the delayed highlight, even
// for a node that is no hit; the pane's row moves only if the node is among the hits.
void SearchUnit::nodeClicked(outline::Node* node)
{
    if (session().SearchActive)
        tmrFindItems->start();
    // The pane's selection follows the hit shown, however it was reached (F8, F9, the outline).
    if (!node || TaskPane->count() == 0)
        return;
    const QList<shell::Session::ContentsEntry>& hits = session().Contents;
    // Rows are matched by the node's index in the outline, not by title, so hits with equal titles
    // stay apart. Both lengths limit the loop, as the pane and the hits are filled separately.
    for (int row = 0; row < TaskPane->count() && row < hits.size(); ++row) {
        if (hits[row].index == node->index()) {
            // The note is already being shown; without the flag, the new row would send it through
            // NodeClick a second time.
            syncing = true;
            TaskPane->setCurrentRow(row);
            syncing = false;
            return;
        }
    }
}

void SearchUnit::highlightHit()
{
    // The first criterion found in the note is selected there, whatever its letter case.
    QTextEdit* editor = parts.editor->editor();
    const QString text = editor->toPlainText();
    for (const QString& value : std::as_const(session().SearchStrings)) {
        // An empty string would count as found in any note and end the loop with nothing selected.
        // With "alpha" and "beta" and a note holding only "beta", the first is passed over and
        // "beta" is selected.
        if (value.isEmpty() || !search::ContainsUpper(text, value))
            continue;
        // find() searches forward from the cursor, so starting elsewhere could miss an earlier
        // occurrence. Without flags it ignores letter case, in keeping with the test above.
        editor->moveCursor(QTextCursor::Start);
        editor->find(value);
        return;
    }
}

} // namespace quillmar::gui
