/*
 * Ties the outline's drag, drop and key signals and entries of the Tree and File menus to
 * functions in the transfer and imports namespaces, which work on the session. The constructor
 * connects the signals; addCommands hands the table entries whose lambdas run when the user picks
 * them. What arrives by signal bypasses CommandTable::run, so the drop and the key move refresh
 * the commands themselves, whereas the table refreshes after a menu entry's lambda returns.
 * Whether a drag copies is kept in the session as DragCopies, not in this class.
 */
#include "TransferUnit.h"

#include "TrashDialog.h"
#include "imports/ImportNotes.h"
#include "outline/OutlineView.h"
#include "platform/QtStatusDisplay.h"
#include "session/Access.h"
#include "session/Guards.h"
#include "session/NoteText.h"
#include "session/Session.h"
#include "transfer/Cedrilla.h"
#include "transfer/MoveCopy.h"
#include "transfer/OutlineExchange.h"
#include "transfer/TextExport.h"
#include "transfer/Transfer.h"
#include "window/CommandTable.h"

#include <QAction>
#include <QMainWindow>

namespace quillmar::gui {

namespace {
// Must match the name given to CommandTable::addMenu, because build reaches an entry only through
// the name of its parent.
const QString kTree = QStringLiteral("mTree");
}

TransferUnit::TransferUnit(const WindowParts& parts) : FeatureUnit(parts)
{
    OutlineView* tree = parts.tree;
    connect(tree, &OutlineView::branchDragged, this,
            [this](const QString& draggedKey, const QString& targetKey) {
                // The signal carries keys, not nodes, so both ends are looked up afresh each time.
                // If the dragged key finds nothing, the notice stays as it was.
                const outline::Node* dragged = session().outline.item(draggedKey);
                const outline::Node* target = session().outline.item(targetKey);
                if (!dragged)
                    return;
                // Without a target the text gets an empty name and false, so DragText can tell a
                // missing target from one whose title is empty.
                session().status.setContentsNotice(
                    transfer::DragText(dragged->text(), target ? target->text() : QString(),
                                       target != nullptr),
                    shell::NoticeColour::Navy);
            });
    connect(tree, &OutlineView::branchDropped, this,
            [this](const QString& draggedKey, const QString& targetKey, int addOption) {
                transfer::DropBranch(session(), draggedKey, targetKey, addOption);
                // this-> is needed: plain parts would name the constructor's parameter, which the
                // lambda does not capture.
                this->parts.commands.refresh();
                if (this->parts.tree->isVisible())
                    this->parts.tree->setFocus();
            });
    connect(tree, &OutlineView::moveKey, this, [this](int direction) { moveByKey(direction); });
}

// Serves both the outline's moveKey signal and the four menu entries. The refresh here is for the
// signal; a move from the menu is refreshed once more by CommandTable::run.
void TransferUnit::moveByKey(int direction)
{
    // The position is the meaning of direction: 0 up, 1 down, 2 out, 3 in. The key, caption and
    // name arrays in addCommands run in the same order, so reordering one means reordering all.
    static const transfer::KeyMove moves[] = {transfer::KeyMove::Up, transfer::KeyMove::Down,
                                              transfer::KeyMove::Out, transfer::KeyMove::In};
    // direction is a plain int from a signal; a value outside 0 to 3 would index past the array.
    if (direction < 0 || direction > 3)
        return;
    transfer::MoveBranchByKey(session(), moves[direction]);
    parts.commands.refresh();
    parts.tree->setFocus(); // the next key moves it again
}

// The three checks run left to right and stop at the first refusal, so CheckEdits is not called
// while results show, nor the access level asked when CheckEdits fails. Only after them is the
// trash read, for the database path open at that moment.
void TransferUnit::restoreDeleted()
{
    // Refused before the list of deleted branches is shown, as the restore itself refuses.
    if (shell::RefusedWhileResults(session()) || !content::CheckEdits(session()) ||
        access::AccessDenied(session(), access::Author))
        return;
    TrashDialog dialog(trash::Entries(session().store.OpenDBPath), parts.window);
    // exec returns once the dialog is closed. Accepting it with no entry chosen gives id 0, which
    // ends here too, with nothing restored.
    if (dialog.exec() != QDialog::Accepted || dialog.chosenId() == 0)
        return;
    transfer::RestoreDeletedBranch(session(), dialog.chosenId());
    parts.commands.refresh();
    // Without a current node there is no row to bring into view.
    if (session().currentNode)
        parts.tree->scrollTo(parts.tree->currentIndex());
}

void TransferUnit::addCommands(CommandTable& table)
{
    // Copied into the commands below and called by CommandTable::refresh, so it answers for the
    // state of that moment, not for the time the entry was added. An open database with no
    // branches gives false.
    const auto editable = [this] {
        return session().outline.count() > 0 && session().store.DBIsOpen;
    };
    // The move/copy switch: a hidden checkable menu entry and toolbar image 0.
    table.add({.menu = kTree,
               .order = 49,
               .name = QStringLiteral("mTreeMoveCopySwitch"),
               .caption = QStringLiteral("Drag/Drop Results in &Move (If NOT Boxed) - Copy (If "
                                         "Boxed)"),
               .image = ToolbarImage{Image::DragDropEffect, 2, 5, QStringLiteral("HandShake"),
                                     transfer::MoveCopyTooltip(false)},
               .checkable = true,
               .menuVisible = false,
               .refusedWhileResults = true,
               .checked = [this] { return session().DragCopies; },
               .run =
                   [this] {
                       // The tooltip changes only when the switch command reports true. image
                       // gives null until build has made the toolbar, hence the test. The handler
                       // build connects to changed then copies the new tooltip into the action's
                       // text.
                       if (transfer::MoveCopySwitchCommand(session())) {
                           if (QAction* image = parts.commands.image(Image::DragDropEffect))
                               image->setToolTip(transfer::MoveCopyTooltip(session().DragCopies));
                       }
                   }});
    // The keyboard moves, for people who do not drag; the keys work on the outline (in the
    // note the same keys select words).
    const QString keysOnOutline[] = {
        QStringLiteral("Ctrl+Shift+Up"), QStringLiteral("Ctrl+Shift+Down"),
        QStringLiteral("Ctrl+Shift+Left"), QStringLiteral("Ctrl+Shift+Right")};
    const QString moveCaptions[] = {
        QStringLiteral("Move Branch &Up"), QStringLiteral("Move Branch Do&wn"),
        QStringLiteral("Move Branch Ou&t One Level"), QStringLiteral("Move Branch In One &Level")};
    const QString moveNames[] = {QStringLiteral("mTreeMoveUp"), QStringLiteral("mTreeMoveDown"),
                                 QStringLiteral("mTreeMoveOut"), QStringLiteral("mTreeMoveIn")};
    for (int direction = 0; direction < 4; ++direction) {
        // The key follows a tab in the caption, which Qt shows in the shortcut column without
        // registering a shortcut; registering it would take the keys from the note as well. The
        // orders run from 42 (up) to 45 (in), between Restore at 41 and the switch at 49.
        table.add(
            {.menu = kTree,
             .order = 42 + direction,
             .name = moveNames[direction],
             .caption = moveCaptions[direction] + QLatin1Char('\t') + keysOnOutline[direction],
             .enabled = editable,
             .run = [this, direction] { moveByKey(direction); }});
    }
    table.add(
        {.menu = kTree,
         .order = 60,
         .name = QStringLiteral("mTreeImportBranch"),
         .caption = QStringLiteral("&Import A Branch From A 'Quillmar' Transfer File"),
         .enabled = editable,
         .run = [this] { transfer::ImportBranchCommand(session(), parts.tree->addOption()); }});
    table.add(
        {.menu = kTree,
         .order = 70,
         .name = QStringLiteral("mTreeExportBranch"),
         .caption = QStringLiteral("&Export The Selected Branch To A 'Quillmar' Transfer File"),
         .enabled = editable,
         .run = [this] { transfer::ExportBranchCommand(session()); }});
    table.add(
        {.menu = kTree,
         .order = 80,
         .name = QStringLiteral("mTreeExportBranchCedrilla"),
         .caption = QStringLiteral("Export The Selected Branch To An '&Cedrilla' Transfer File"),
         .enabled = editable,
         .run = [this] {
             transfer::ExportBranchCedrillaCommand(session());
             if (parts.tree->isVisible())
                 parts.tree->setFocus();
         }});
    table.add({.menu = kTree,
               .order = 90,
               .name = QStringLiteral("mTreeExportBranchText"),
               .caption = QStringLiteral("Export The Selected Branch To A Te&xt File"),
               .enabled = editable,
               .run = [this] { transfer::ExportBranchTextCommand(session()); }});
    // Needs only an open database, not a branch as editable does: once the last branch is deleted
    // the outline is empty, and this entry must still be usable to bring one back. Order 41 places
    // it above the moves although it is added after them.
    table.add({.menu = kTree,
               .order = 41,
               .name = QStringLiteral("mTreeRestoreDeleted"),
               .caption = QStringLiteral("Re&store A Deleted Branch ..."),
               .enabled = [this] { return session().store.DBIsOpen; },
               .run = [this] { restoreDeleted(); }});
    // Notes other programs keep: a CherryTree document or a folder of Markdown files.
    table.add({.menu = QStringLiteral("mFile"),
               .order = 45,
               .name = QStringLiteral("mFileImportNotes"),
               .caption = QStringLiteral("&Import Notes From Another Program ..."),
               .enabled = editable,
               .run = [this] { imports::ImportNotesCommand(session(), parts.tree->addOption()); }});
    // Outlines other programs read and write.
    table.add(
        {.menu = kTree,
         .order = 91,
         .name = QStringLiteral("mTreeImportOutline"),
         .caption = QStringLiteral("Import An Outline (OPML Or Mar&kdown) ..."),
         .enabled = editable,
         .run = [this] { transfer::ImportOutlineCommand(session(), parts.tree->addOption()); }});
    table.add(
        {.menu = kTree,
         .order = 92,
         .name = QStringLiteral("mTreeExportOutline"),
         .caption = QStringLiteral("Export The Selected Branch As O&PML, Markdown Or HTML ..."),
         .enabled = editable,
         .run = [this] { transfer::ExportBranchAsCommand(session()); }});
    table.add({.menu = kTree,
               .order = 93,
               .name = QStringLiteral("mTreeExportMarkdownFolder"),
               .caption = QStringLiteral("Export The Selected Branch As A Markdown &Folder ..."),
               .enabled = editable,
               .run = [this] { transfer::ExportMarkdownFolderCommand(session()); }});
}

} // namespace quillmar::gui
