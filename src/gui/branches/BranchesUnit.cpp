/*
 * Connects outline keys and menu entries to the functions in branches and history. The constructor
 * wires the outline's key signals, whose handlers act at once and then refresh the command table.
 * The entries registered by addCommands carry lambdas that do their work later, when the table
 * calls them. Both routes ask session() at the moment they run, so no branch state is kept here
 * that could go stale. The enabled, text and checked lambdas let an entry follow the session as
 * branches are added, deleted or undone.
 */
#include "BranchesUnit.h"

#include "branches/Branches.h"
#include "history/Undo.h"
#include "outline/OutlineView.h"
#include "session/Session.h"
#include "window/CommandTable.h"

namespace quillmar::gui {

BranchesUnit::BranchesUnit(const WindowParts& parts) : FeatureUnit(parts)
{
    // After a branch made from the keyboard the outline keeps the focus, on the new branch:
    // ">" again, F2 or the arrows go on from there.
    connect(parts.tree, &OutlineView::newBranchKey, this, [this](bool inside) {
        branches::NewBranchKey(session(), inside);
        // Plain parts would name the constructor's parameter, which the lambda does not capture
        // and which may be gone when a key arrives; this->parts is the member. The refresh comes
        // after the change, so that entries depending on the branch count or the history see the
        // new state.
        this->parts.commands.refresh();
        this->parts.tree->setFocus();
    });
    connect(parts.tree, &OutlineView::deleteKey, this, [this] {
        // The key goes to DeleteKey and the menu entry below to DeleteCommand, so a change to how
        // branches are deleted has to consider both.
        branches::DeleteKey(session());
        this->parts.commands.refresh();
    });
}

void BranchesUnit::addCommands(CommandTable& table)
{
    // The lambda is copied into several entries and asks the session on each call. An open
    // database with an empty outline still gives false, since there is no branch to act on.
    const auto editable = [this] {
        return session().outline.count() > 0 && session().store.DBIsOpen;
    };
    // Undo and redo of this session's structural changes; in the note the keys stay the
    // editor's own text undo (it takes them first).
    const auto menuText = [](QString text) {
        // Qt menus take a single "&" as the mark of a shortcut letter, so a text with "R&D" would
        // lose the sign; doubled to "R&&D" it shows as "R&D". The text is taken by value because
        // replace() changes it in place.
        return text.replace(QLatin1Char('&'), QStringLiteral("&&"));
    };
    table.add({.menu = QStringLiteral("mTree"),
               .order = 5,
               .name = QStringLiteral("mTreeUndo"),
               .caption = QStringLiteral("Undo"),
               .keys = QKeySequence(Qt::CTRL | Qt::Key_Z),
               .enabled = [this] { return !session().history.done.empty(); },
               .text =
                   [this, menuText] {
                       // The entry names the step that would be undone; when history has no text
                       // for it, the plain word stands in, so the entry is not left blank.
                       const QString text = history::UndoText(session());
                       return text.isEmpty() ? QStringLiteral("Undo") : menuText(text);
                   },
               .run = [this] { history::Undo(session()); }});
    table.add({.menu = QStringLiteral("mTree"),
               .order = 6,
               .name = QStringLiteral("mTreeRedo"),
               .caption = QStringLiteral("Redo"),
               .keys = QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z),
               .enabled = [this] { return !session().history.undone.empty(); },
               .text =
                   [this, menuText] {
                       const QString text = history::RedoText(session());
                       return text.isEmpty() ? QStringLiteral("Redo") : menuText(text);
                   },
               .run = [this] { history::Redo(session()); }});
    // Position 7 puts the line between Redo at 6 and the new-branch entry at 10. DatabaseUnit adds
    // to this menu too, at 140, so positions must be chosen with both units in mind.
    table.addSeparator(QStringLiteral("mTree"), 7);
    table.add({.menu = QStringLiteral("mTree"),
               .order = 10,
               .name = QStringLiteral("mTreeNewBranch"),
               .caption = QStringLiteral("Create A &New Branch On The Tree"),
               .image = ToolbarImage{Image::NewBranch, 2, 0, QStringLiteral("Folder"),
                                     QStringLiteral("Create A New Branch On The Tree")},
               .refusedWhileResults = true,
               .enabled = editable,
               // Where it goes follows the modifiers held at the outline's last key.
               .run = [this] { branches::NewBranchCommand(session(), parts.tree->addOption()); }});
    table.add({.menu = QStringLiteral("mTree"),
               .order = 30,
               .name = QStringLiteral("mTreeEditRename"),
               .caption =
                   QStringLiteral("Edit Selected Branch Title and/or Select Image For This Branch"),
               .keys = QKeySequence(Qt::Key_F2),
               .enabled = editable,
               .text =
                   [this] {
                       // The title can be edited in either case; pictures are mentioned just when
                       // the open database lets the user choose them.
                       return session().UserSelectableImages
                                  ? QStringLiteral("Edit Selected Branch Title and/or Select Image")
                                  : QStringLiteral("Edit Title");
                   },
               .run = [this] { branches::RenameCommand(session()); }});
    // One non-empty value of the two is enough. The entry needs a current branch rather than a
    // mere branch count, because the values belong to the branch shown.
    table.add({.menu = QStringLiteral("mTree"),
               .order = 35,
               .name = QStringLiteral("mTreeOpenDocument"),
               .caption = QStringLiteral("&Open Linked Document"),
               .enabled =
                   [this] {
                       // The information values of the branch shown: a location or a document.
                       return session().currentNode && session().store.DBIsOpen &&
                              (!session().FileInfo[0].isEmpty() ||
                               !session().FileInfo[1].isEmpty());
                   },
               .run = [this] { branches::OpenLinkedDocument(session()); }});
    table.add({.menu = QStringLiteral("mTree"),
               .order = 40,
               .name = QStringLiteral("mTreeDelete"),
               .caption = QStringLiteral("&Delete The Selected Branch"),
               .image = ToolbarImage{Image::DeleteBranch, 2, 6, QStringLiteral("Trash"),
                                     QStringLiteral("Delete Selected Branch")},
               .refusedWhileResults = true,
               .enabled = editable,
               .run = [this] { branches::DeleteCommand(session()); }});
    // Here SortCommandEnabled takes the place of the open-database test in editable. The check
    // mark is read from the session, so ChangeSortStatus has to leave SortCheckMark right for the
    // entry to show the true state.
    table.add({.menu = QStringLiteral("mTreeView"),
               .order = 10,
               .name = QStringLiteral("mTreeSorted"),
               .caption = QStringLiteral("&Change Sort Status"),
               .image = ToolbarImage{Image::SortStatus, 2, 4, QStringLiteral("PieChart"),
                                     QStringLiteral("Change Sort Status of Selected Branch")},
               .checkable = true,
               .refusedWhileResults = true,
               .enabled =
                   [this] { return session().outline.count() > 0 && session().SortCommandEnabled; },
               .checked = [this] { return session().SortCheckMark; },
               .run = [this] { branches::ChangeSortStatus(session()); }});
}

} // namespace quillmar::gui
