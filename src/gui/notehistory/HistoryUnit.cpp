/*
 * Connects the note editor and the menu to the history dialog, and carries out a restore.
 * showHistory() saves pending edits, loads the revisions, runs the dialog and, if one was chosen,
 * replaces the editor's whole text and saves again. The session's RevisionReason is set before a
 * save to say why the text was replaced.
 */
#include "HistoryUnit.h"

#include "HistoryDialog.h"
#include "model/Outline.h"
#include "noteeditor/NoteEditorWidget.h"
#include "platform/MessageBox.h"
#include "session/NoteText.h"
#include "window/CommandTable.h"

#include <QMainWindow>
#include <QTextCursor>
#include <QTextEdit>

namespace quillmar::gui {

HistoryUnit::HistoryUnit(const WindowParts& parts) : FeatureUnit(parts)
{
    // Both hooks capture this unit, which is why the destructor empties them: the editor could
    // otherwise call into a destroyed object.
    parts.editor->editor()->showHistory = [this] { showHistory(); };
    parts.editor->editor()->wholeNoteReplaced = [this] {
        session().RevisionReason = QStringLiteral("paste");
    };
}

HistoryUnit::~HistoryUnit()
{
    parts.editor->editor()->showHistory = nullptr;
    parts.editor->editor()->wholeNoteReplaced = nullptr;
}

void HistoryUnit::addCommands(CommandTable& table)
{
    table.add({.menu = QStringLiteral("mEditor"),
               .order = 45,
               .name = QStringLiteral("mEditorNoteHistory"),
               .caption = QStringLiteral("Note &History..."),
               .keys = QKeySequence(QStringLiteral("Ctrl+Shift+Y")),
               .enabled = [this] { return session().store.DBIsOpen && session().currentNode; },
               .run = [this] { showHistory(); }});
}

void HistoryUnit::showHistory()
{
    shell::Session& s = session();
    outline::Node* node = s.currentNode;
    // What the user typed is saved first: the history then holds what it replaced.
    if (!node || !s.store.DBIsOpen || !content::CheckEdits(s))
        return;
    std::vector<content::ShownRevision> revisions;
    QString error;
    if (!content::RevisionsOf(s, node->key(), &revisions, &error)) {
        s.store.ShowAccessFailure(error);
        return;
    }
    QTextEdit* editor = parts.editor->editor();
    // The differences are taken against the text in the editor, and a read-only editor hides the
    // Restore button.
    HistoryDialog dialog(node->text(), std::move(revisions), editor->toPlainText(),
                         !editor->isReadOnly(), parts.window);
    // Events run while the dialog is open, so the current branch may have changed. The text is
    // then left alone rather than put into another note.
    if (dialog.exec() != QDialog::Accepted || !dialog.restored() || s.currentNode != node)
        return;
    // Refers into the dialog's own vector, so it is valid only while the dialog exists, here to
    // the end of the method.
    const content::ShownRevision& chosen = *dialog.restored();
    // The note as stored now (another copy may have saved it while the list was open): the
    // restore replaces that, and the save keeps it first.
    if (s.store.FindNodeRecord(node->key()))
        content::SetNodeInformation(s);
    // One edit of the editor's, which Ctrl+Z takes back.
    QTextCursor all(editor->document());
    // The removal and the insertion share one edit block; without it undo would take them back in
    // separate steps.
    all.beginEditBlock();
    all.select(QTextCursor::Document);
    all.removeSelectedText();
    if (chosen.rich.trimmed().isEmpty())
        all.insertText(chosen.plain);
    else
        all.insertHtml(chosen.rich);
    all.endEditBlock();
    s.EditsPending = true;
    s.RevisionReason = QStringLiteral("restore");
    const bool saved = content::CheckEdits(s);
    // Cleared whether or not the save succeeded, so that a later ordinary save is not labelled a
    // restore.
    s.RevisionReason.clear();
    if (saved)
        s.status.setStatus(
            QStringLiteral("  ** The note's text of ") +
            chosen.kept.savedAt.toLocalTime().toString(QStringLiteral("yyyy-MM-dd hh:mm")) +
            QStringLiteral(" was restored (Ctrl+Z in the note takes it back)."));
}

} // namespace quillmar::gui
