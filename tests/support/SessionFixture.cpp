/*
 * Builds the tests' sessions over real database files: the scripted doubles are wired into a
 * Session, a file is seeded or opened, branches are added, and the stored structure can be read
 * back. makeDatabase runs that path with a session of its own and leaves a closed file for another
 * session to open.
 */
#include "SessionFixture.h"

#include "database/Seeding.h"
#include "session/TreeLoader.h"
#include "session/TreeWriter.h"
#include "store/RecordDate.h"
#include "store/Schema.h"

namespace quillmar::test {

using namespace quillmar::store;

// A caller's clock is held by reference and must outlive the parts. The session is declared last,
// so it is destroyed before the doubles its ports name.
SessionParts::SessionParts(ManualClock* sharedClock) : clock(sharedClock ? *sharedClock : ownClock)
{
    shell::Ports ports{dialogs, status, editor, clock, random, programFolder()};
    session = std::make_unique<shell::Session>(ports);
}

bool seed(shell::Session& session, const QString& path, const QString& title)
{
    return database::SeedNewDatabase(session, path, title, true);
}

bool openAndLoad(shell::Session& session, const QString& path)
{
    if (session.store.OpenOrCreateDatabase(path) != NotesStore::OpenOutcome::Opened)
        return false;
    return outline::LoadStoredOutline(session);
}

outline::Node* addBranch(shell::Session& session, const QString& parentKey, const QString& key,
                         const QString& title)
{
    outline::Node* node =
        session.outline.add(parentKey, outline::Relationship::Child, key, title).node;
    if (!node)
        return nullptr;
    if (!outline::AddBranchRecord(session, key, title))
        return nullptr;
    if (!outline::CountTreeChange(session))
        return nullptr; // not stored: the outline was reloaded
    return node;
}

QString makeDatabase(const TempDir& dir, const QString& name, const QString& rootTitle,
                     const QList<BranchSpec>& branches, bool selectablePictures)
{
    SessionParts parts;
    shell::Session& s = *parts.session;
    const QString path = dir.file(name);
    seed(s, path, rootTitle);
    const QString root = s.outline.item(1)->key();
    // Branches are added in list order, so a parent must stand before its children.
    for (const BranchSpec& b : branches)
        addBranch(s, b.parentKey.isEmpty() ? root : b.parentKey, b.key, b.title);
    if (!selectablePictures && s.store.FindNodeRecord(SpecialKey::DocsTreeSTI))
        s.store.NodeRS.deleteCurrent();
    s.store.CloseDatabase();
    return path;
}

QString storedTree(shell::Session& session, const QString& key)
{
    // A record set of its own reads the table, so the answer is what was stored rather than the
    // outline in memory, and NodeRS keeps its place.
    RecordSet rs;
    if (!rs.open(session.store.NotesDB, NotesTable(), {{Field::NodeKeyValue, key}}) ||
        rs.recordCount() == 0)
        return QStringLiteral("<missing>");
    return rs.text(Field::NodeDocumentDescription);
}

} // namespace quillmar::test
