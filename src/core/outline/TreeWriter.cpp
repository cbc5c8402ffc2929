#include "TreeStore.h"
#include "TreeText.h"

#include "content/DatabaseLock.h"
#include "editing/TreeImages.h"
#include "shell/Session.h"
#include "store/RecordDate.h"
#include "store/Schema.h"
#include "store/Sqlite.h"

#include <algorithm>

namespace quillmar::outline {

using namespace quillmar::store;

void BuildBranchList(shell::Session& session, Node* start)
{
    session.KeyList.clear();
    session.BranchNodes.clear();
    session.BranchHasSubBranches = false;
    session.BranchListShape = session.outline.shapeVersion();
    if (!start)
        return;
    // Pre-order with an explicit stack: deep outlines must not exhaust the call stack.
    std::vector<std::pair<Node*, size_t>> stack;
    session.KeyList.reserve(session.outline.count());
    session.BranchNodes.reserve(size_t(session.outline.count()));
    session.KeyList << start->key();
    session.BranchNodes.push_back(start);
    stack.emplace_back(start, 0);
    while (!stack.empty()) {
        auto& [node, next] = stack.back();
        if (next >= node->childList().size()) {
            stack.pop_back();
            continue;
        }
        Node* child = node->childList()[next++];
        session.KeyList << child->key();
        session.BranchNodes.push_back(child);
        if (child->children() > 0) {
            session.BranchHasSubBranches = true;
            stack.emplace_back(child, 0);
        }
    }
}

QString SaveDatabaseBlob(shell::Session& session, bool* ok)
{
    QString text;
    if (ok)
        *ok = true;
    Outline& tree = session.outline;
    text.reserve(session.KeyList.size() * 48); // most entries: short keys and titles
    for (const QString& key : std::as_const(session.KeyList)) {
        Node* node = tree.item(key);
        if (!node)
            continue;
        static const QString expandedTag = QStringLiteral("E");
        static const QString collapsedTag = QStringLiteral("C");
        tree.setTag(node, node->expanded() ? expandedTag : collapsedTag);
        TreeEntry entry;
        static const QString rootWord = QStringLiteral("Root");
        entry.parentKey = key.startsWith(QLatin1Char('R')) || !node->parent()
                              ? rootWord
                              : node->parent()->key();
        entry.key = key;
        entry.title = node->text();
        entry.tag = node->tag();
        entry.picture = node->selectedImage();
        entry.sorted = node->sorted();
        if (!TreeText::append(text, entry)) {
            if (ok)
                *ok = false;
            return QString();
        }
    }
    return text;
}

namespace {

void storeFailure(shell::Session& session)
{
    session.status.normalPointer();
    session.messages.plain(QStringLiteral("Failure occurred while storing Tree in Database !!"));
}

enum class WriteFailure { None, Missing, Engine };

// Writes one structure record; a missing "~DocsTreeBAK" is made. The caller tells the user
// after the transaction has ended, so no other copy waits on a message box.
WriteFailure writeTreeRecord(shell::Session& session, const QString& key, const QString& text,
                             const QString& stampText, const QString& positionKey, bool createMissing)
{
    NotesStore& st = session.store;
    if (st.FindNodeRecord(key)) {
        st.NodeRS.edit();
    } else if (createMissing && st.NodeRS.isOpen()) {
        st.NodeRS.addNew();
        st.NodeRS.setValue(Field::NodeKeyValue, key);
        st.NodeRS.setValue(Field::NodeType, QStringLiteral("Control"));
    } else {
        return WriteFailure::Missing;
    }
    st.NodeRS.setValue(Field::NodeDocumentDescription, text);
    st.NodeRS.setValue(Field::NodeLastModDateTime, stampText);
    st.NodeRS.setValue(Field::NodeTitle, positionKey);
    return st.NodeRS.update() ? WriteFailure::None : WriteFailure::Engine;
}

} // namespace

bool StoreTreeInDB(shell::Session& session)
{
    NotesStore& st = session.store;
    if (!st.DBIsOpen)
        return false;
    if (session.TreeDamaged) {
        // The outline shows only what could be read of a damaged structure: writing it would
        // replace the stored branches with fewer.
        session.messages.plain(QStringLiteral(
            "The outline of this database could not be read completely, so it is not stored. "
            "Please restore the database from a backup copy."));
        return false;
    }
    Node* root = session.outline.item(1);
    if (!root)
        return false; // never store an empty outline
    session.status.busyPointer();
    BuildBranchList(session, root);
    bool ok = false;
    const QString text = SaveDatabaseBlob(session, &ok);
    if (!ok || text.isEmpty()) {
        storeFailure(session);
        return false;
    }

    // The new stamp is later than the stored one whatever this computer's clock says, so
    // that every other copy sees that the structure changed.
    double stamp = RecordDate::wholeSecond(session.clock.now());
    if (!content::GetTreeLockingData(session)) {
        session.status.normalPointer();
        return false;
    }
    stamp = std::max(stamp, session.StoredTreeStamp + 1.0 / 86400.0);
    const QString stampText = RecordDate::format(stamp);
    const QString positionKey = session.currentNode ? session.currentNode->key() : root->key();

    // The three writes, in their order, commit as one: another copy sees the new structure,
    // its backup and its stamp together or not at all, and one commit costs one sync.
    WriteFailure failure = WriteFailure::Engine;
    QString missingKey;
    {
        Transaction transaction(st.NotesDB);
        if (transaction.isActive()) {
            failure = writeTreeRecord(session, SpecialKey::DocsTree, text, stampText, positionKey, false);
            missingKey = SpecialKey::DocsTree;
            if (failure == WriteFailure::None)
                failure = writeTreeRecord(session, SpecialKey::DocsTreeBAK, text, stampText, positionKey, true);
            if (failure == WriteFailure::None) {
                missingKey = SpecialKey::DocsTreeLocking;
                if (!st.FindNodeRecord(SpecialKey::DocsTreeLocking)) {
                    failure = WriteFailure::Missing;
                } else {
                    st.NodeRS.edit();
                    st.NodeRS.setValue(Field::NodeLastModDateTime, stampText);
                    failure = st.NodeRS.update() && transaction.commit() ? WriteFailure::None : WriteFailure::Engine;
                }
            }
        }
    } // an unfinished transaction is rolled back here, before anyone is told
    if (failure == WriteFailure::Missing) {
        session.status.normalPointer();
        st.ShowMissingRecord(missingKey);
        return false;
    }
    if (failure == WriteFailure::Engine) {
        storeFailure(session);
        return false;
    }
    // What was just written reads back within the stamps' tolerance.
    session.TreeStamp = RecordDate::parse(stampText).value_or(stamp);
    session.StoredTreeStamp = session.TreeStamp;
    session.TreeChangeCount = 0;
    session.status.normalPointer();
    editing::UpdateImagesOnTree(session);
    return true;
}

void CountTreeChange(shell::Session& session)
{
    session.TreeChangeCount += 1;
    if (session.TreeChangeCount >= session.SaveTreeEveryN)
        StoreTreeInDB(session);
}

void StoreTreeBeforeClose(shell::Session& session)
{
    if (session.TreeChangeCount > 0)
        StoreTreeInDB(session);
}

} // namespace quillmar::outline
