// Moving branches in the window: a drag from one branch to another with the confirmation,
// the move/copy switch, and the keyboard moves.

#include "MainWindow.h"
#include "noteeditor/NoteEditorWidget.h"
#include "outline/OutlineModel.h"
#include "outline/OutlineView.h"
#include "session/Session.h"
#include "support/SessionFixture.h"
#include "support/WindowTestKit.h"
#include "transfer/ImportSourceDialog.h"
#include "transfer/TrashDialog.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QMimeData>
#include <QTest>
#include <QTextBlock>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace quillmar;

namespace {

// Goes from key to outline node to model index to the row's rectangle. The point is in viewport
// coordinates, so the events built from it must go to the tree's viewport. The key must be in the
// outline and its row must be laid out: a row under a collapsed parent has an empty rectangle.
QPoint centreOf(gui::MainWindow& w, const QString& key)
{
    auto* model = qobject_cast<gui::OutlineModel*>(w.tree()->model());
    return w.tree()->visualRect(model->indexOf(w.session().outline.item(key))).center();
}

// Takes the direct children only, in outline order, so one comparison checks both which branches
// are there and their sequence.
QStringList childKeys(const outline::Node* node)
{
    QStringList keys;
    for (const auto* c : node->childList())
        keys << c->key();
    return keys;
}

} // namespace

// Replays a drag as Qt would deliver it: enter, move, drop. Apples starts inside Garden and is
// dropped on Shed. The result is checked in the window's outline, then in a second session on the
// same database, and last the drop effect is switched from move to copy.
TEST(TransferWindow, DraggingABranchMovesItAfterTheConfirmation)
{
    test::TempDir dir;
    const QString path = test::HomeDatabase(dir);
    test::OpenWindow window(path);
    gui::MainWindow& w = window.w;
    shell::Session& s = window.s;
    w.tree()->expandAll();
    QWidget* viewport = w.tree()->viewport();
    const QPoint shed = centreOf(w, QStringLiteral("K30000000"));
    // The drag events keep only a raw pointer to this data, so the test owns it until after the
    // drop.
    std::unique_ptr<QMimeData> data(gui::OutlineView::branchMimeData(QStringLiteral("K21000000")));

    QDragEnterEvent enter(shed, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDragMoveEvent over(shed, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &over);
    EXPECT_TRUE(over.isAccepted());
    // Hovering alone sets the drop target and writes the pending move into the Contents box,
    // source first; nothing has moved yet.
    EXPECT_EQ(w.tree()->dropTarget().data().toString(), QStringLiteral("Shed"));
    EXPECT_EQ(w.findChild<QComboBox*>(QStringLiteral("Contents"))->currentText(),
              QStringLiteral("Apples ---> Shed"));

    // Armed before the drop, because the confirmation can come up while the drop event is still
    // being handled.
    test::MessageAnswers answers{&w, {QStringLiteral("Yes")}, {}};
    answers.arm();
    // Shift held at the drop: just below the target.
    QDropEvent drop(shed, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::ShiftModifier);
    QApplication::sendEvent(viewport, &drop);
    EXPECT_FALSE(w.tree()->dropTarget().isValid());
    // The drop target is cleared by the time the drop event returns, but the move may finish
    // later, so this runs the event loop until the branch is current. The null test covers a
    // moment with no current node.
    QTRY_COMPARE(s.currentNode ? s.currentNode->key() : QString(), QStringLiteral("K21000000"));
    // Home is sorted: the branch takes its alphabetical place, with the notice.
    ASSERT_EQ(answers.seen.size(), 2);
    // The size was asserted first because both messages are read by index.
    EXPECT_EQ(answers.seen[0], QStringLiteral("You are about to Move 'Apples' ... Just Below ... "
                                              "'Shed' ... Continue?"));
    EXPECT_TRUE(answers.seen[1].startsWith(QStringLiteral("*** The Branch containing the target")));
    // Just below Shed would have given Garden, Shed, Apples. Sorting gives Apples, Garden, Shed
    // instead.
    EXPECT_EQ(childKeys(s.outline.item(1)),
              (QStringList{QStringLiteral("K21000000"), QStringLiteral("K20000000"),
                           QStringLiteral("K30000000")}));
    EXPECT_EQ(s.outline.item(QStringLiteral("K20000000"))->children(), 0);
    test::SessionParts other;
    // Loading the same database into a separate session shows that the move was stored and not
    // just made in the window's outline. Both nodes compared below belong to that session, since
    // node pointers from two outlines never match.
    ASSERT_TRUE(test::openAndLoad(*other.session, path));
    EXPECT_EQ(other.session->outline.item(QStringLiteral("K21000000"))->parent(),
              other.session->outline.item(1));

    // The switch (toolbar image 0): its question, then drops copy.
    QAction* image = w.image(gui::Image::DragDropEffect);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->toolTip(), QStringLiteral("Change The Effect of Drag/Drop On The Tree - "
                                               "Currently MOVES Branches"));
    // The same answering object serves again with a new caption. Its list of seen messages keeps
    // growing, so the switch's question is read as the last entry.
    answers.captions = {QStringLiteral("Yes")};
    image->trigger();
    EXPECT_TRUE(s.DragCopies);
    EXPECT_EQ(image->toolTip(), QStringLiteral("Change The Effect of Drag/Drop On The Tree - "
                                               "Currently COPIES Branches"));
    // A screen reader hears what the tooltip says.
    QWidget* button = w.findChild<QToolBar*>(QStringLiteral("ToolBar2"))->widgetForAction(image);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(button)->text(QAccessible::Name),
              image->toolTip());
    EXPECT_EQ(answers.seen.last(), QStringLiteral("Drag And Drop Currently Results in 'MOVING' "
                                                  "Branches ... Change to 'COPYING' Branches ?"));
}

// Shed starts after Garden under Home. Up gives Shed, Garden; Down restores Garden, Shed; Right
// puts Shed inside Garden behind Apples; the menu's move out brings it back to Home, after Garden.
TEST(TransferWindow, CtrlShiftArrowsMoveTheBranchOnTheOutline)
{
    test::TempDir dir;
    const QString path = test::HomeDatabase(dir);
    test::OpenWindow window(path);
    gui::MainWindow& w = window.w;
    shell::Session& s = window.s;
    // Unsorted branches keep the places the keys give them.
    s.outline.setSorted(s.outline.item(1), false);
    s.outline.setSorted(s.outline.item(QStringLiteral("K20000000")), false);
    test::MessageAnswers answers{&w, {}, {}};
    answers.arm();
    test::selectBranch(w, QStringLiteral("K30000000"));
    w.tree()->setFocus();
    const Qt::KeyboardModifiers both = Qt::ControlModifier | Qt::ShiftModifier;
    QTest::keyClick(w.tree(), Qt::Key_Up, both);
    EXPECT_EQ(childKeys(s.outline.item(1)),
              (QStringList{QStringLiteral("K30000000"), QStringLiteral("K20000000")}));
    QTest::keyClick(w.tree(), Qt::Key_Down, both);
    // Relies on the Down before it: Shed has to stand after Garden again for Right to take it in
    // there.
    QTest::keyClick(w.tree(), Qt::Key_Right, both); // into Garden, after Apples
    EXPECT_EQ(childKeys(s.outline.item(QStringLiteral("K20000000"))),
              (QStringList{QStringLiteral("K21000000"), QStringLiteral("K30000000")}));
    // The moved branch stays current and the outline keeps the focus, so a further key acts on the
    // same branch.
    EXPECT_EQ(s.currentNode, s.outline.item(QStringLiteral("K30000000")));
    EXPECT_TRUE(w.tree()->hasFocus());
    // The menu entries do the same.
    w.menuAction(QStringLiteral("mTreeMoveOut"))->trigger();
    EXPECT_EQ(childKeys(s.outline.item(1)),
              (QStringList{QStringLiteral("K20000000"), QStringLiteral("K30000000")}));
    EXPECT_EQ(s.TreeChangeCount, 0);
    EXPECT_TRUE(answers.seen.isEmpty()); // no question for a keyboard move
}

// Lowers the bar's threshold so that one keyboard move in a five-branch outline counts as large,
// then samples the progress bar from a timer while the move runs.
TEST(TransferWindow, AMoveInALargeOutlineShowsItsStoreOnABar)
{
    test::TempDir dir;
    const QString path = test::HomeDatabase(dir);
    test::OpenWindow window(path);
    gui::MainWindow& w = window.w;
    shell::Session& s = window.s;
    s.outline.setSorted(s.outline.item(1), false);
    s.StoreBarBranches = 2; // what a million branches make of every store
    // Taken before the move, since the store must leave a greater stamp than this one.
    const double stampBefore = s.StoredTreeStamp;
    // Each message seen over the bar, and whether Cancel showed with it (the move reads the
    // branch's records first, under a bar of its own).
    QMap<QString, bool> seen;
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        auto* bar = w.findChild<QWidget*>(QStringLiteral("barProgress"));
        // The bar may not exist or may be hidden at a given tick. The entry starts as false and is
        // or-ed, so one sighting of Cancel with a message marks that message for good, whatever
        // later ticks see.
        if (bar && bar->isVisible())
            seen[w.findChild<QLabel*>(QStringLiteral("lblSearching"))->text()] |=
                w.findChild<QWidget*>(QStringLiteral("cmdCancelWork"))->isVisible();
    });
    // An interval of 0 fires on each pass of the event loop, so a message shown only briefly is
    // less likely to be missed.
    watcher.start(0);
    test::selectBranch(w, QStringLiteral("K30000000"));
    w.tree()->setFocus();
    QTest::keyClick(w.tree(), Qt::Key_Up, Qt::ControlModifier | Qt::ShiftModifier);
    watcher.stop();
    // Must stop the test when it fails: value() gives false for a message that was never seen, and
    // the Cancel check below would then pass without proving anything.
    ASSERT_TRUE(seen.contains(QStringLiteral("Storing ...")))
        << seen.keys().join(u',').toStdString();
    EXPECT_FALSE(seen.value(QStringLiteral("Storing ..."))); // a store is not stopped half-way
    EXPECT_FALSE(w.findChild<QWidget*>(QStringLiteral("barProgress"))->isVisible());
    EXPECT_EQ(childKeys(s.outline.item(1)),
              (QStringList{QStringLiteral("K30000000"), QStringLiteral("K20000000")}));
    EXPECT_EQ(s.TreeChangeCount, 0);
    EXPECT_GT(s.StoredTreeStamp, stampBefore);
}

TEST(TransferWindow, TheTreeMenuExportsAndImportsOutlines)
{
    test::TempDir dir;
    test::OpenWindow window(test::HomeDatabase(dir));
    gui::MainWindow& w = window.w;
    shell::Session& s = window.s;
    test::MessageAnswers answers{&w, {}, {}};
    answers.arm();
    // Sets up the answer to the next file dialog, so it has to be called before the menu entry is
    // triggered. The inner lambda copies the file name because it runs after this call has
    // returned.
    const auto choose = [&w](const QString& file) {
        test::whenModal<QFileDialog>(
            &w, [file](QFileDialog* dialog) { test::chooseFile(dialog, file); });
    };
    // Garden out as OPML, then as a Markdown folder.
    test::selectBranch(w, QStringLiteral("K20000000"));
    const QString opml = dir.file(QStringLiteral("garden.opml"));
    choose(opml);
    w.menuAction(QStringLiteral("mTreeExportOutline"))->trigger();
    // value(0) gives an empty string when no message came, so the comparison fails cleanly instead
    // of reading past the end.
    EXPECT_EQ(answers.seen.value(0),
              QStringLiteral("Your Information Has Been Written To garden.opml."));
    choose(dir.file(QStringLiteral("garden-notes")));
    w.menuAction(QStringLiteral("mTreeExportMarkdownFolder"))->trigger();
    // Checks the deepest branch: Garden and Apples, which have children, become folders, and the
    // leaf Seeds becomes a note file inside them.
    EXPECT_TRUE(QFile::exists(dir.file(QStringLiteral("garden-notes/Garden/Apples/Seeds.md"))));
    // Back in, inside Shed: the copy is selected, under new keys.
    test::selectBranch(w, QStringLiteral("K30000000"));
    // Emptied so that index 0 is the import's message and not the first export's.
    answers.seen.clear();
    choose(opml);
    w.menuAction(QStringLiteral("mTreeImportOutline"))->trigger();
    EXPECT_EQ(answers.seen.value(0),
              QStringLiteral("3 branch(es) were imported from garden.opml."));
    ASSERT_NE(s.currentNode, nullptr);
    EXPECT_EQ(s.currentNode->text(), QStringLiteral("Garden"));
    EXPECT_EQ(s.currentNode->parent()->key(), QStringLiteral("K30000000"));
    EXPECT_NE(s.currentNode->key(), QStringLiteral("K20000000"));
    // Five branches to begin with (Home, Garden, Apples, Seeds, Shed) and three imported copies
    // make eight; the original Garden is still there.
    EXPECT_EQ(s.outline.count(), 8);
    // Each imported branch shows a picture at once, and its record is a branch's.
    for (const outline::Node* node = s.currentNode; node;
         node = node->childList().empty() ? nullptr : node->childList().front()) {
        // The loop follows first children from the imported Garden through Apples to Seeds and
        // ends at the leaf, so all three copies are checked.
        EXPECT_GE(node->image(), 1) << node->text().toStdString();
        EXPECT_EQ(test::recordField(s.store.OpenDBPath, node->key(), store::Field::NodeType),
                  QStringLiteral("Branch"));
    }
}

// Deletes Apples together with its child Seeds, then restores it through the trash dialog and
// expects the old keys, the old parent and the selection back.
TEST(TransferWindow, ADeletedBranchComesBackFromTheTreeMenu)
{
    test::TempDir dir;
    test::OpenWindow window(test::HomeDatabase(dir));
    gui::MainWindow& w = window.w;
    shell::Session& s = window.s;
    test::MessageAnswers answers{&w, {QStringLiteral("Yes"), QStringLiteral("Yes")}, {}};
    answers.arm();
    test::selectBranch(w, QStringLiteral("K21000000")); // Apples, holding Seeds
    w.menuAction(QStringLiteral("mTreeDelete"))->trigger();
    ASSERT_EQ(s.outline.item(QStringLiteral("K21000000")), nullptr);
    QStringList listed;
    // Prepared before the menu entry is triggered, as the dialog is modal. The lambda fills listed
    // while trigger() is still running, so the list can be compared right after it.
    test::whenModal<gui::TrashDialog>(&w, [&listed](gui::TrashDialog* dialog) {
        auto* list = dialog->findChild<QTreeWidget*>(QStringLiteral("lstDeleted"));
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            listed << list->topLevelItem(i)->text(1);
        QTest::keyClick(list, Qt::Key_Return); // the newest is chosen
    });
    w.menuAction(QStringLiteral("mTreeRestoreDeleted"))->trigger();
    // Exactly one row is expected: Seeds went with its parent and has no entry of its own, yet it
    // must come back too.
    EXPECT_EQ(listed, QStringList{QStringLiteral("Home ~ Garden ~ Apples")});
    // Looked up again by key, because the deletion took the earlier node out of the outline.
    const outline::Node* apples = s.outline.item(QStringLiteral("K21000000"));
    ASSERT_NE(apples, nullptr);
    EXPECT_EQ(apples->parent()->key(), QStringLiteral("K20000000"));
    EXPECT_NE(s.outline.item(QStringLiteral("K21100000")), nullptr);
    EXPECT_EQ(s.currentNode, apples);
}

TEST(TransferWindow, CtrlZInTheOutlineUndoesInTheNoteItStaysTheEditors)
{
    test::TempDir dir;
    test::OpenWindow window(test::HomeDatabase(dir));
    gui::MainWindow& w = window.w;
    shell::Session& s = window.s;
    test::MessageAnswers answers{&w, {}, {}};
    answers.arm();
    // Finds Shed afresh at each call, so no node pointer is kept across an undo or redo. An empty
    // string means that Shed is missing or has no parent.
    const auto shedUnder = [&s] {
        const outline::Node* shed = s.outline.item(QStringLiteral("K30000000"));
        return shed && shed->parent() ? shed->parent()->key() : QString();
    };
    test::selectBranch(w, QStringLiteral("K30000000")); // Shed, after Garden
    w.tree()->setFocus();
    QTest::keyClick(w.tree(), Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_EQ(shedUnder(), QStringLiteral("K20000000")); // into Garden
    QAction* undo = w.menuAction(QStringLiteral("mTreeUndo"));
    EXPECT_EQ(undo->text(), QStringLiteral("Undo Move 'Shed'"));
    // In the note, Ctrl+Z is the editor's own.
    QApplication::setActiveWindow(&w);
    QWidget* editor = w.findChild<QWidget*>(QStringLiteral("Editor"));
    editor->setFocus();
    // Typing gives the editor something of its own to undo, so the Ctrl+Z that follows has work to
    // do there while Shed stays in Garden.
    QTest::keyClicks(editor, QStringLiteral("abc"));
    QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(shedUnder(), QStringLiteral("K20000000"));
    // In the outline it takes the move back, and Ctrl+Shift+Z makes it again.
    w.tree()->setFocus();
    QTest::keyClick(w.tree(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(shedUnder(), s.outline.item(1)->key());
    EXPECT_EQ(w.menuAction(QStringLiteral("mTreeRedo"))->text(),
              QStringLiteral("Redo Move 'Shed'"));
    QTest::keyClick(w.tree(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(shedUnder(), QStringLiteral("K20000000"));
    EXPECT_TRUE(answers.seen.isEmpty()) << answers.seen.join(QLatin1Char('|')).toStdString();
}

TEST(TransferWindow, NotesOfAnotherProgramComeInFromTheFileMenuAndTheirLinksFollow)
{
    test::TempDir dir;
    test::OpenWindow window(test::HomeDatabase(dir));
    gui::MainWindow& w = window.w;
    shell::Session& s = window.s;
    test::MessageAnswers answers{&w, {}, {}};
    answers.arm();
    test::selectBranch(w, QStringLiteral("K30000000")); // Shed
    const QString doc = QStringLiteral(QUILLMAR_TEST_DATA "/cherrytree/ct-made.ctb");
    // Types the path into the dialog and confirms with Return, as a user would; it is set up
    // before the menu entry opens the dialog.
    test::whenModal<gui::ImportSourceDialog>(&w, [doc](gui::ImportSourceDialog* dialog) {
        auto* path = dialog->findChild<QLineEdit*>(QStringLiteral("txtImportSource"));
        QTest::keyClicks(path, doc);
        QTest::keyClick(path, Qt::Key_Return);
    });
    w.menuAction(QStringLiteral("mFileImportNotes"))->trigger();
    EXPECT_TRUE(answers.seen.value(0).startsWith(
        QStringLiteral("7 branches were imported from ct-made.ctb: 6 notes, 1 picture")))
        << answers.seen.join(QLatin1Char('|')).toStdString();
    ASSERT_NE(s.currentNode, nullptr);
    EXPECT_EQ(s.currentNode->text(), QStringLiteral("ct-made"));
    EXPECT_EQ(s.currentNode->parent()->key(), QStringLiteral("K30000000"));
    const outline::Node* top = s.currentNode;
    // The nodes are reached by position, so the sample must keep its shape: Projects is the first
    // child of the top branch, with the garden note first and the code note last beneath it.
    const outline::Node* projects = top->childList().front();
    const outline::Node* garden = projects->childList().front();
    const outline::Node* code = projects->childList().back();

    // The link to another note, followed from the keyboard and with the mouse.
    gui::NoteTextEdit* editor = w.noteEditor()->editor();
    // Selects the note with the link again, since following the link leaves it. The caret goes two
    // characters past the link's start because a caret takes the format of the character before
    // it: at the start itself it would not have the link's. Setting the position also drops the
    // selection made by the search.
    const auto caretInLink = [&] {
        test::selectBranch(w, projects->key());
        QTextCursor link = editor->document()->find(QStringLiteral("a node link"));
        link.setPosition(link.selectionStart() + 2);
        editor->setTextCursor(link);
        return link;
    };
    caretInLink();
    auto* underline = w.findChild<QAction*>(QStringLiteral("actUnderline"));
    EXPECT_TRUE(underline->isChecked()); // in the link
    QTest::keyClick(editor, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(s.currentNode, code);
    // The toolbar shows the note it went to, not the link it left.
    EXPECT_EQ(underline->isChecked(), editor->currentCharFormat().fontUnderline());
    // The comparison above would also hold if both were underlined, so this one pins the state to
    // off.
    EXPECT_FALSE(underline->isChecked()); // and typing there is not underlined
    const QTextCursor link = caretInLink();
    // cursorRect() is in viewport coordinates, so the click goes to the viewport and not to the
    // editor.
    QTest::mouseClick(editor->viewport(), Qt::LeftButton, Qt::ControlModifier,
                      editor->cursorRect(link).center());
    EXPECT_EQ(s.currentNode, code);
    // Following a link by key or mouse must not count as editing the note.
    EXPECT_FALSE(s.EditsPending);

    // Garden's picture is kept in its note and shows.
    test::selectBranch(w, garden->key());
    QString picture;
    // A picture in a text document is a fragment with an image format, so every fragment of every
    // block is looked at; the last picture's name is kept.
    for (QTextBlock b = editor->document()->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat())
                picture = it.fragment().charFormat().toImageFormat().name();
    ASSERT_FALSE(picture.isEmpty());
    // Loading by name shows that the picture's data can be reached, not just its reference: a
    // resource that was not found would give an empty image of size 0 by 0, not 4 by 3.
    EXPECT_EQ(
        editor->loadResource(QTextDocument::ImageResource, QUrl(picture)).value<QImage>().size(),
        QSize(4, 3));
}
