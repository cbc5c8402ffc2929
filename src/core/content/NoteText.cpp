/*
 * Moves a note between the editor and its record in the store. The readers and the save first
 * place session.store.NodeRS on the node's record, and the code after them works on whatever
 * record lies there. Selecting a branch therefore has a fixed order: edits are saved while
 * currentNode still names the old branch, then currentNode changes, NodeRS moves and the editor is
 * filled. EditsPending says whether a save is due.
 */
#include "NoteText.h"

#include "DatabaseLock.h"
#include "shell/Session.h"
#include "store/RecordDate.h"
#include "store/Schema.h"

namespace quillmar::content {

using namespace quillmar::store;

namespace {

bool findOwnRecord(shell::Session& session, outline::Node* node)
{
    if (session.store.FindNodeRecord(node->key()))
        return true;
    session.store.ShowMissingNodeRecord(node->text(), node->key());
    return false;
}

// An empty result can mean an empty field, no open database or a null node, so it does not prove
// that NodeRS was moved. Only a missing record gives NotFoundText().
QString readOwnField(shell::Session& session, outline::Node* node, const QString& field)
{
    if (!session.store.DBIsOpen || !node)
        return QString();
    if (!findOwnRecord(session, node))
        return NotFoundText();
    return session.store.NodeRS.text(field);
}

} // namespace

QString GetNodeTextValue(shell::Session& session, outline::Node* node)
{
    return readOwnField(session, node, Field::NodeDocumentDescription);
}

QString GetNodeTitleValue(shell::Session& session, outline::Node* node)
{
    return readOwnField(session, node, Field::NodeTitle);
}

void SaveNodeDataValue(shell::Session& session, outline::Node* node)
{
    NotesStore& st = session.store;
    if (!st.DBIsOpen || session.OutlineBusy || !node)
        return;
    if (!findOwnRecord(session, node))
        return;
    // The values set from here to update() go into the record under NodeRS, so no other find may
    // come in between.
    st.NodeRS.edit();
    // Before any branch was loaded the editor holds nothing of a note: write no text then.
    if (session.NoteLoaded) {
        st.NodeRS.setValue(Field::NodeDocumentAttributes, session.editor.plainText());
        st.NodeRS.setValue(Field::NodeDocumentKeywords, session.editor.richText());
    }
    st.NodeRS.setValue(Field::NodeLastModDateTime,
                       RecordDate::format(RecordDate::dayNumber(session.clock.now())));
    st.NodeRS.setValue(Field::NodeUpdatePassword, QStringLiteral(""));
    if (!st.NodeRS.update()) {
        st.ShowAccessFailure(st.NodeRS.errorText());
        return;
    }
    session.EditsPending = false;
}

void SaveEdits(shell::Session& session)
{
    if (session.outline.count() == 0 || session.OutlineBusy)
        return;
    SaveNodeDataValue(session, session.currentNode);
    session.EditsPending = false;
    // Works on the record under NodeRS, which the save above has just placed on the current node,
    // so it has to come second.
    MarkNodeUnLocked(session);
}

void CheckEdits(shell::Session& session)
{
    if (session.outline.count() == 0)
        return;
    if (session.EditsPending) {
        SaveEdits(session);
        session.EditsPending = false;
    }
}

void SetNodeInformation(shell::Session& session)
{
    NotesStore& st = session.store;
    const outline::Node* node = session.currentNode;
    session.status.setContentsNotice(QString(), shell::NoticeColour::Navy);
    const bool hasDescription = !st.NodeRS.isNull(Field::NodeDocumentDescription);
    if (!hasDescription) {
        session.InfoDescription.clear();
    } else if (session.outline.count() == 1) {
        // In an outline of one node the description shown is that node's own text, and only when
        // its record has a URL.
        session.InfoDescription = st.NodeRS.isNull(Field::NodeDocumentURL) || !node
                                      ? QString()
                                      : node->text();
    } else {
        session.InfoDescription = st.NodeRS.text(Field::NodeDocumentDescription);
    }
    session.InfoURL = st.NodeRS.text(Field::NodeDocumentURL);
    session.InfoAttributes = st.NodeRS.text(Field::NodeDocumentAttributes);
    session.editor.setRichText(st.NodeRS.text(Field::NodeDocumentKeywords));
    session.editor.setDocumentTitle(node ? node->text() : QString());
    // Loading raised the editor's change notice: a freshly loaded note is unchanged.
    session.EditsPending = false;
}

bool SelectNode(shell::Session& session, outline::Node* node)
{
    if (!node)
        return false;
    // Must run before currentNode changes: the save writes the editor's text into the record of
    // currentNode, so a later call would put the old note into the new branch.
    CheckEdits(session);
    session.NoteLoaded = true;
    session.currentNode = node;
    // Called as much for its effect as for its answer: it leaves NodeRS on this node's record,
    // which SetNodeInformation reads without a find of its own.
    if (GetNodeTextValue(session, node) == NotFoundText()) {
        session.status.normalPointer();
        return false;
    }
    SetNodeInformation(session);
    session.editor.refresh();
    return true;
}

} // namespace quillmar::content
