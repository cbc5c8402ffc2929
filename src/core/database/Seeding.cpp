/*
 * Builds a one-branch outline in the session and writes it to a notes database as four records:
 * the structure, its STI companion, the root branch and the lock record. The outline comes first,
 * because the structure record's text is made by walking it. The same path serves a new file and
 * an existing one whose structure was lost, so passwords and special records already there are
 * kept, and branches missing from the structure are brought back. Seeding ends with the database
 * open and the root selected; CreateDatabaseFile wraps it with the refusals and closes the store
 * again.
 */
#include "Seeding.h"

#include "model/Keys.h"
#include "model/TreeText.h"
#include "session/NoteText.h"
#include "session/Selection.h"
#include "session/Session.h"
#include "session/TreeImages.h"
#include "session/TreeLoader.h"
#include "session/TreeWriter.h"
#include "store/Locations.h"
#include "store/RecordDate.h"
#include "store/Schema.h"

#include <QFile>
#include <QFileInfo>

namespace quillmar::database {

using namespace quillmar::store;

namespace {

using Values = NotesStore::FieldValues;

// Adds the record; a special record the file has already is kept, only its stamp renewed
// (keepExisting), so seeding a damaged file never makes a second one.
bool addRecord(shell::Session& session, const QString& key, const Values& values,
               bool keepExisting = false)
{
    NotesStore& st = session.store;
    // The result also decides where WriteCurrent writes below: a found record is the cursor's
    // current one. The lookup has to come before the isOpen test, since it is what opens the
    // cursor.
    const bool exists = st.FindNodeRecord(key); // opens the cursor on the table
    if (!st.NodeRS.isOpen())
        return false;
    if (!exists)
        return st.AddRecord(st.NodeRS, key, values);
    // Here the given values overwrite the found record; a field left out of them keeps what it
    // holds, which is how the structure record's passwords survive.
    if (!keepExisting)
        return st.WriteCurrent(st.NodeRS, values);
    Values stamp;
    for (const auto& [field, value] : values)
        if (field == Field::NodeLastModDateTime)
            stamp.append({field, value});
    return st.WriteCurrent(st.NodeRS, stamp);
}

Values passwordsEmpty()
{
    const QString empty = QStringLiteral("");
    return {{Field::NodeExclusivePassword, empty},
            {Field::NodeModifyPassword, empty},
            {Field::NodeReadPassword, empty},
            {Field::NodeUpdatePassword, empty}};
}

} // namespace

bool SeedNewDatabase(shell::Session& session, const QString& path, const QString& description,
                     bool rootSorted)
{
    outline::Outline& tree = session.outline;
    // Asked before the store opens the path, because afterwards the file exists in either case and
    // the failure branch could not tell whether it may remove it.
    const bool existedBefore = store::NotesDatabaseExists(path);

    const QString rootKey = QStringLiteral("R") + editing::newkey(session.random);
    outline::BulkLoad bulk(tree);
    tree.clear();
    outline::Node* root = tree.add({}, outline::Relationship::Child, rootKey, description).node;
    // While this mode is off, a picture refresh gives every node the folder or note picture, so
    // the root's own picture would not last.
    session.UserSelectableImages = true;
    tree.setImage(root, editing::kRootPicture);
    tree.setSelectedImage(root, editing::kRootPicture);
    tree.setSorted(root, rootSorted);
    bulk.end();
    session.currentNode = root;
    session.TreeChangeCount = 0;

    const NotesStore::OpenOutcome outcome = session.store.OpenOrCreateDatabase(path);
    if (outcome != NotesStore::OpenOutcome::Created && outcome != NotesStore::OpenOutcome::Opened)
        return false;

    // At this point the walk meets only the root; recovered branches join later and need a second
    // store.
    const QString treeText = outline::SaveDatabaseBlob(session, outline::WalkBranch(root));
    const QString now = RecordDate::format(RecordDate::wholeSecond(session.clock.now()));
    const QString zero = RecordDate::zeroText();
    const QString empty = QStringLiteral("");

    // A file rebuilt because its structure was lost keeps its passwords.
    const bool structureKept = session.store.FindNodeRecord(SpecialKey::DocsTree);
    // The && chain stops at the first failed write, so later records are not attempted.
    bool ok = addRecord(session, SpecialKey::DocsTree,
                        Values{{Field::NodeType, QStringLiteral("Control")},
                               {Field::NodeTitle, description},
                               {Field::NodeDocumentDescription, treeText},
                               {Field::NodeCreateDateTime, now},
                               {Field::NodeLastModDateTime, now},
                               {Field::NodeLockedDateTime, zero},
                               {Field::NodeUserFields, empty}} +
                            (structureKept ? Values{} : passwordsEmpty())) &&
              addRecord(session, SpecialKey::DocsTreeSTI,
                        {{Field::NodeType, QStringLiteral("Control")},
                         {Field::NodeTitle, QStringLiteral("STI")},
                         {Field::NodeCreateDateTime, now},
                         {Field::NodeLastModDateTime, now},
                         {Field::NodeUserFields, empty}},
                        true);
    // Parsed back from the text just written, so the session holds the stamp at the precision of
    // the record, in whole seconds; 0 if the text cannot be parsed.
    session.TreeStamp = RecordDate::parse(now).value_or(0);
    session.StoredTreeStamp = session.TreeStamp;
    ok = ok &&
         addRecord(session, rootKey,
                   Values{{Field::NodeType, QStringLiteral("Root")},
                          {Field::NodeTitle, description},
                          {Field::NodeDocumentDescription, description},
                          {Field::NodeCreateDateTime, now},
                          {Field::NodeLastModDateTime, now},
                          {Field::NodeLockedDateTime, zero},
                          {Field::NodeUserFields, empty}} +
                       passwordsEmpty()) &&
         addRecord(session, SpecialKey::DocsTreeLocking,
                   Values{{Field::NodeType, QStringLiteral("Control")},
                          {Field::NodeTitle, QStringLiteral("TreeLocking")},
                          {Field::NodeDocumentDescription, QStringLiteral("TreeLocking")},
                          {Field::NodeCreateDateTime, now},
                          {Field::NodeLastModDateTime, now},
                          {Field::NodeLockedDateTime, zero}} +
                       passwordsEmpty(),
                   true);
    // The store is closed before the removal, as Windows refuses to delete a file that is still
    // open. A file that was there before the call stays on disk. The current node is reset because
    // it points to the root that clear() takes out of the tree.
    if (!ok) {
        session.store.CloseDatabase();
        if (!existedBefore)
            QFile::remove(path); // a half-seeded file of our own making
        tree.clear();
        session.currentNode = nullptr;
        return false;
    }
    // A file that lost its structure keeps its branches: they go under "Recovered Branches".
    if (const int recovered = outline::RecoverUnlistedRecords(session); recovered > 0) {
        // The structure record written above lists the root alone, so it is stored again now that
        // the outline has grown.
        outline::StoreTreeInDB(session);
        outline::TellRecoveredBranches(session, recovered);
    }
    // NodeClick first saves the note of the branch being left; with no current node, the root is
    // entered without leaving one.
    session.currentNode = nullptr;
    editing::NodeClick(session, root);
    return true;
}

// Trimming serves the blank test only; the length counts the text as given, outer spaces included.
// Three spaces are refused as blank, 999 characters pass and 1000 are refused.
QString DescriptionRefusal(const QString& description)
{
    if (description.trimmed().isEmpty())
        return QStringLiteral("A Description must be supplied.");
    if (description.size() > outline::TreeText::kMaxTitleLength)
        return QStringLiteral("The title is longer than %1 characters.")
            .arg(outline::TreeText::kMaxTitleLength);
    return QString();
}

shell::Result CreateDatabaseFile(shell::Session& session, const QString& path,
                                 const QString& description, bool rootSorted)
{
    const shell::CommandScope scope(session);
    const QString heading = QStringLiteral("Creating A New Database");
    QString refusal = DescriptionRefusal(description);
    // SeedNewDatabase accepts an existing file and would overwrite its structure record, so this
    // check is what protects one. It runs only when the description passed, so the user sees one
    // reason at a time.
    if (refusal.isEmpty() && store::NotesDatabaseExists(path))
        refusal = QStringLiteral("The file already exists: ") + path;
    if (!refusal.isEmpty()) {
        session.messages.inform(QStringLiteral("Properties"), heading, refusal);
        return scope.refused();
    }
    if (!SeedNewDatabase(session, path, description, rootSorted))
        return scope.failed();
    session.store.CloseDatabase();
    return scope.done();
}

} // namespace quillmar::database
