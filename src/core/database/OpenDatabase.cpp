#include "OpenDatabase.h"

#include "KnownDatabases.h"
#include "Seeding.h"
#include "ports/HugePages.h"
#include "ports/Product.h"
#include "session/Access.h"
#include "session/ContentsList.h"
#include "session/Guards.h"
#include "session/NoteText.h"
#include "session/Selection.h"
#include "session/Session.h"
#include "session/TreeImages.h"
#include "session/TreeLoader.h"
#include "session/TreeWriter.h"
#include "store/Locations.h"
#include "store/Schema.h"
#include "store/SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace quillmar::database {

using namespace quillmar::store;

namespace {

const QString kOpeningPicture = QStringLiteral("Database");

// An empty folder stays empty instead of becoming "/", so callers can test for a location that has
// no folder and leave the remembered folder alone.
QString folderOf(const QString& file)
{
    const QString folder = LocationFolder(file);
    return folder.isEmpty() ? folder : folder + QLatin1Char('/');
}

// Reached only when the file has been closed or none was open, so the cleanup has nothing to store
// and just resets the session.
OpenResult closedState(shell::Session& session)
{
    DBCLOSECLEANUP(session);
    session.status.setContentsNotice(ClosedStateText(), shell::NoticeColour::Navy);
    session.status.hideBigPanel();
    return OpenResult::Closed;
}

void closeFile(shell::Session& session)
{
    // Storing the tree needs the file open, so it precedes CloseDatabase.
    if (session.store.DBIsOpen && session.store.DBKindTag == QLatin1String("QX32"))
        outline::StoreTreeBeforeClose(session);
    session.store.CloseDatabase();
}

bool isTutorial(const QString& path)
{
    // Only the end of the path is compared, so the folder does not matter. OpenDesiredDatabase
    // uses this to end in the closed state, rather than rebuild, when this file has no structure.
    return path.endsWith(QStringLiteral("Quillmar Tutorial Database.xrd"), Qt::CaseInsensitive);
}

// Seeds path: a new database (creating) or a file that lost its structure, whose root is then
// named after the file.
OpenResult seedRoad(shell::Session& session, const QString& path,
                    const std::optional<NewDatabase>& creating)
{
    // A given NewDatabase is used as it is. Without one, the order of the root comes from the
    // user's setting, as there is no dialog answer to take it from.
    const NewDatabase root = creating.value_or(
        NewDatabase{LocationBaseName(path), session.settingOn(shell::Setting::RootSorted)});
    if (!SeedNewDatabase(session, path, root.description, root.rootSorted)) {
        session.status.hideBigPanel();
        return OpenResult::NotOpened;
    }
    // These may still hold the values of a database opened earlier, so they are replaced before
    // the observers are told the level and before the first branch is selected.
    session.AccessLevel = access::Unprotected;
    session.Passwords = access::StoredPasswords();
    editing::ChoosePictureList(session);
    session.notify([&](shell::SessionObserver& o) { o.controlSetChanged(session.AccessLevel); });
    search::LoadContentsList(session);
    editing::NodeClick(session, session.outline.item(1));
    // The order matters: SaveInRegistry gives this database the newest stamp, so the rebuild that
    // follows puts its tab first. The path passed to LoadDBTitles marks the selection of that tab
    // as the program's own.
    SaveInRegistry(session);
    LoadDBTitles(session, path);
    if (!creating) {
        // An existing file rebuilt from its records: the load's texts end like any load's.
        session.status.setStatus(outline::LoadProgressText(100));
    }
    session.status.hideBigPanel();
    return OpenResult::Opened;
}

// "~DocsTree" is gone but its backup reads cleanly: the structure comes back from it.
bool restoreStructureFromBackup(shell::Session& session)
{
    NotesStore& st = session.store;
    // The restore inserts a record, which a read-only file cannot take.
    if (st.ReadOnly || !st.FindNodeRecord(SpecialKey::DocsTreeBAK))
        return false;
    const QString text = st.NodeRS.text(Field::NodeDocumentDescription);
    // Checked before the copy, so a damaged backup does not become the structure; the caller then
    // goes on as if there were no backup.
    if (!outline::ReadsCleanly(text))
        return false;
    // Copies the backup's row under the main key within one statement. If another copy of the
    // program has restored the structure in the meantime, NOT EXISTS makes this insert nothing,
    // and the run still succeeds.
    Statement copy(
        st.NotesDB,
        QStringLiteral(
            "INSERT INTO DocumentsTreeNodes (NodeKeyValue, NodeType, NodeTitle, "
            "NodeDocumentDescription, NodeCreateDateTime, NodeLastModDateTime, "
            "NodeLockedDateTime, NodeExclusivePassword, NodeModifyPassword, NodeReadPassword, "
            "NodeUpdatePassword, NodeUserFields) "
            "SELECT ?1, 'Control', NodeTitle, NodeDocumentDescription, NodeCreateDateTime, "
            "NodeLastModDateTime, '0', '', '', '', '', '' FROM DocumentsTreeNodes "
            "WHERE NodeKeyValue = ?2 AND NOT EXISTS "
            "(SELECT 1 FROM DocumentsTreeNodes WHERE NodeKeyValue = ?1)"));
    copy.bind(1, SpecialKey::DocsTree);
    copy.bind(2, SpecialKey::DocsTreeBAK);
    if (!copy.run()) {
        st.ShowAccessFailure(st.NotesDB.errorText());
        return false;
    }
    // Decides the result by looking the record up, whoever wrote it, and leaves NodeRS on
    // "~DocsTree", where loadRoad expects it.
    return st.FindNodeRecord(SpecialKey::DocsTree);
}

OpenResult loadRoad(shell::Session& session, const QString& path, const QString& startupNodePath)
{
    // "~DocsTree" is under NodeRS.
    session.Passwords = access::ReadPasswords(session);
    const int level = access::SettleAccessLevel(session, LocationBaseName(path));
    if (level == access::Denied) {
        session.messages.inform(QStringLiteral("Password"),
                                QStringLiteral("Accesing A Protected Database"),
                                QStringLiteral("Access To Database Has Been Denied!"));
        session.status.setStatus(QStringLiteral(" ... Access To Database Has Been Denied!"));
        session.status.setContentsNotice(QStringLiteral(" ... Access To Database Has Been Denied!"),
                                         shell::NoticeColour::Red);
        session.ClearFileInfo();
        session.status.processEvents();
        CloseCurrentDatabase(session);
        session.status.hideBigPanel();
        return OpenResult::Denied;
    }
    session.notify([&](shell::SessionObserver& o) { o.controlSetChanged(level); });

    if (!outline::LoadStoredOutline(session)) {
        // Nothing of the structure could be read: rebuilt from the records, which go under
        // "Recovered Branches" of a new root, rather than leaving the notes out of reach. Not
        // when reading failed (a transient error, told): the structure is sound, and a rebuild
        // stored now would replace it.
        const bool readFailed = session.store.LastFindFailed;
        if (!readFailed && session.outline.count() == 0 && session.store.DBIsOpen &&
            !session.store.ReadOnly && session.store.FindNodeRecord(SpecialKey::DocsTree))
            return seedRoad(session, path, std::nullopt);
        if (session.outline.count() == 0) {
            const QString unread =
                QStringLiteral("  ** ... The outline of this database could not be read.");
            session.status.setContentsNotice(unread, shell::NoticeColour::Red);
            session.status.setStatus(unread);
        }
        session.status.hideBigPanel();
        return session.outline.count() > 0 ? OpenResult::Opened : OpenResult::NotOpened;
    }
    // A rebuilt damaged outline replaces the stored one at once, so that every copy and
    // every command reads the same outline again (a Reader's copy leaves the file alone).
    if (session.OutlineRebuilt && level != access::Reader)
        outline::StoreTreeBeforeClose(session);
    session.EditsPending = false;
    outline::Outline& tree = session.outline;
    outline::Node* current = tree.item(1);
    content::GetNodeTitleValue(session, current);

    // Position: the branch current at the last close, unless protected or "Position On Root".
    if (!session.Passwords.isProtected()) {
        if (outline::Node* kept = tree.item(session.StoredPositionKey))
            current = kept;
        if (session.settingOn(shell::Setting::PositionOnRoot))
            current = tree.item(1);
    }
    if (!startupNodePath.isEmpty()) {
        if (outline::Node* named = tree.itemByFullPath(startupNodePath)) {
            current = named;
            session.SearchActive = false;
        }
    }
    // The loader already rebuilt the contents list.
    tree.setExpanded(current, true);
    session.currentNode = nullptr;
    editing::NodeClick(session, current);
    SaveInRegistry(session);
    LoadDBTitles(session, path);
    session.status.hideBigPanel();
    return OpenResult::Opened;
}

} // namespace

QString ClosedStateText()
{
    return QStringLiteral("  ^...  Click on the 'Open' button to select your desired database ... "
                          "Or Click on a 'Tab' Below.");
}

QString DisplayPath(const QString& path)
{
    if (path.size() < 46)
        return path;
    // Nothing is cut off: a path of 60 characters becomes its first 45, the five characters of the
    // gap and the remaining 15. Paths of up to 45 characters stay as they are.
    return path.left(45) + QStringLiteral(" ... ") + path.mid(45);
}

void SetPersonalityToQX32(shell::Session& session)
{
    // DBCLOSECLEANUP and closeFile test this tag: under another tag they do not store the outline.
    session.store.DBKindTag = QStringLiteral("QX32");
    session.ItemWord = QStringLiteral("Branch");
    session.ItemWords = QStringLiteral("Branches");
}

void DBCLOSECLEANUP(shell::Session& session)
{
    if (session.store.DBIsOpen && !session.LatestViewMenuShown)
        editing::StoreTreePosition(session);
    // The close rule needs the outline: it runs here, on every road that closes or replaces
    // the open database, before the outline is emptied.
    if (session.store.DBIsOpen && session.store.DBKindTag == QLatin1String("QX32"))
        outline::StoreTreeBeforeClose(session);
    session.outline.clear();
    session.PendingNewRecords.clear();
    session.PendingRecordDeletes.clear();
    session.PendingFavoriteDeletes.clear();
    session.PendingJoins.clear();
    session.PendingTitles.clear();
    session.history.clear(); // its changes refer to the database that was open
    // Protected branches are unlocked for the database they are in: closed, they are locked.
    session.Unlocked.forgetAll();
    session.PassphraseTried.clear();
    session.NoteSealed = false;
    session.currentNode = nullptr;
    // Given back rather than kept: the next database may be a small one.
    std::vector<outline::Node*>().swap(session.BranchNodes);
    session.Contents = {};
    session.status.contentsListChanged();
    session.SearchActive = false;
    session.HitCount = 0;
    session.ContentsHoldHits = false;
    session.notify([](shell::SessionObserver& o) { o.searchChanged(); });
    session.EditsPending = false;
    session.NoteLoaded = false;
    session.ClearFileInfo();
    session.editor.setRichText(QString());
    session.editor.setDocumentTitle(QString());
    session.status.setContentsNotice(ClosedStateText(), shell::NoticeColour::Navy);
    session.status.normalPointer();
}

void CloseCurrentDatabase(shell::Session& session)
{
    // A false answer stops the close before anything is changed: the database stays open with its
    // note in the editor.
    if (!content::CheckEdits(session))
        return;
    session.status.busyPointer();
    // A denied database never had its outline loaded, and the session was already emptied before
    // its file was opened, so there is nothing to store or clean.
    if (session.AccessLevel != access::Denied)
        DBCLOSECLEANUP(session);
    closeFile(session);
    session.status.showBigPanel(ClosedPanelText(), QStringLiteral("Cabinet"), false);
    session.status.normalPointer();
}

void CloseDatabaseCommand(shell::Session& session)
{
    if (!shell::RefusedWhileResults(session))
        CloseCurrentDatabase(session);
}

OpenResult ReOpenCurrentDatabase(shell::Session& session)
{
    // Relies on OpenDBPath keeping its value after a close. If it is empty, the request has no
    // path and the file dialog is shown instead.
    return OpenDesiredDatabase(session, session.store.OpenDBPath);
}

OpenResult OpenDesiredDatabase(shell::Session& session, const OpenRequest& request)
{
    const bool creating = request.creating.has_value();
    NotesStore& st = session.store;
    if (!content::CheckEdits(session))
        return OpenResult::NotOpened; // the open database stays, with the unsaved note

    // File / Open: the choice comes first; cancelling it changes nothing.
    QString chosen = request.path;
    if (chosen.isEmpty() && !creating) {
        if (shell::RefusedWhileResults(session))
            return OpenResult::NotOpened;
        shell::FileChoice choice;
        choice.title = QStringLiteral("Please select an existing  ") + shell::ProductName() +
                       QStringLiteral(" Database");
        choice.filter = shell::ProductName() + QStringLiteral(" Database (*.xrd)");
        choice.defaultExtension = QStringLiteral("xrd");
        choice.startFolder = session.setting(shell::Setting::FileOpenDir, QDir::currentPath());
        choice.offerServer = true;
        chosen = session.messages.dialogs().chooseOpenFile(choice);
        if (chosen.isEmpty() || !NotesDatabaseExists(chosen))
            return st.DBIsOpen ? OpenResult::NotOpened : closedState(session);
        if (!folderOf(chosen).isEmpty())
            session.setSetting(shell::Setting::FileOpenDir, folderOf(chosen));
    }
    session.status.showBigPanel(QStringLiteral("Opening Database ..."), kOpeningPicture);

    // A path ending in a separator names the file without it.
    QString requested = chosen;
    while (requested.size() > 1 &&
           (requested.endsWith(QLatin1Char('/')) || requested.endsWith(QLatin1Char('\\'))))
        requested.chop(1);
    const bool none = requested == QLatin1String("~NONE");
    if (!none && !requested.isEmpty() && !NotesDatabaseExists(requested) && !creating &&
        request.fromCommandLine) {
        session.messages.inform(
            kOpeningPicture, QStringLiteral("Accesing A Database"),
            shell::ProductName() + QStringLiteral(" could not locate the database '") +
                DisplayPath(requested) +
                QStringLiteral("' given on the command line.\n\nPlease use File/Open to locate "
                               "your desired database."));
        session.status.hideBigPanel();
        return OpenResult::NotOpened;
    }
    if (!none && !requested.isEmpty() && !NotesDatabaseExists(requested) && !creating) {
        session.messages.inform(
            kOpeningPicture, QStringLiteral("Accesing A Database"),
            shell::ProductName() + QStringLiteral(" could not locate the database '") +
                DisplayPath(requested) + QStringLiteral(".") + QStringLiteral("\n\n") +
                QStringLiteral("There is an ") + shell::ProductName() +
                QStringLiteral(
                    "/Databases ... Registry setting pointing to this database ... but it "
                    "is no longer a valid reference.") +
                QStringLiteral("  Please use File/Open to locate your desired database.") +
                QStringLiteral("\n\n") +
                QStringLiteral(
                    "NOTE:  We will remove the tab that references this database if you choose."));
        if (request.fromTab) {
            session.messages.ShowMessage(
                true, true, false, false, QString(), shell::ProgramTitle(),
                QStringLiteral("Do you want to remove the reference to this database?"));
            if (session.messages.MessageAnswer != QLatin1String("No"))
                RemoveMissingDatabase(session, requested);
        }
        // Go back to the database opened earlier in this run, unless that is the missing one.
        if (!st.OpenDBPath.isEmpty() && !st.DBIsOpen &&
            QDir::toNativeSeparators(requested) != st.OpenDBPath &&
            NotesDatabaseExists(st.OpenDBPath)) {
            session.status.hideBigPanel();
            ReOpenCurrentDatabase(session);
            return OpenResult::NotOpened;
        }
        session.status.hideBigPanel();
        return OpenResult::NotOpened;
    }

    // A file that cannot be opened as a notes database is refused before the open database
    // is closed, so a wrong choice costs the user nothing.
    if (!none && !requested.isEmpty() && !creating) {
        QString why;
        if (!ProbeNotesDatabase(requested, &why)) {
            session.status.hideBigPanel();
            session.messages.plain(QStringLiteral("DB Open Failure ... ") + why);
            return OpenResult::NotOpened;
        }
    }

    // A window going on to another database: what the outline shown before took (a large one,
    // a long export) goes back to the system once the new one is loaded. A program that opens
    // one database has nothing to give back.
    const bool replacing = session.outline.count() > 0;
    DBCLOSECLEANUP(session);
    session.setSetting(shell::Setting::TreeImagesDirectory, QString());
    closeFile(session);
    if (none)
        return closedState(session);

    const QString path = requested;
    if (creating)
        return seedRoad(session, path, request.creating);

    const QString loading = QStringLiteral("  ** ... Loading Selected Database.");
    session.status.setContentsNotice(loading, shell::NoticeColour::Navy);
    session.status.setStatus(loading);
    session.CurrentDBPath = path;
    const NotesStore::OpenOutcome outcome = st.OpenOrCreateDatabase(path);
    if (!st.DBIsOpen) {
        session.status.hideBigPanel();
        return outcome == NotesStore::OpenOutcome::CreationFailed ? OpenResult::EndProgram
                                                                  : OpenResult::NotOpened;
    }

    editing::ChoosePictureList(session);
    st.QuietFinds = true;
    const bool found = st.FindNodeRecord(SpecialKey::DocsTreeDevelopment);
    st.QuietFinds = false;
    if (!found) {
        // A file whose pages cannot be read is damaged, not a failed creation: it is left as
        // it is, and nothing else is opened in its place.
        if (st.LastFindFailed && st.NotesDB.lastErrorWasDamage()) {
            st.ShowAccessFailure(st.NotesDB.errorText()); // says the file is damaged
            st.CloseDatabase();
            session.status.hideBigPanel();
            return OpenResult::NotOpened;
        }
        st.CloseDatabase();
        session.status.hideBigPanel();
        session.messages.plain(
            QStringLiteral("Critical Failure ... New database creation failed!"));
        return OpenResult::EndProgram;
    }
    const std::optional<QString> personality = st.NodeRS.value(Field::NodeTitle);
    if (!personality || *personality == QLatin1String("Freeform"))
        SetPersonalityToQX32(session);

    // The passwords of "~DocsTree" only: its structure text is read with the outline.
    const bool structure = st.FindNodeRecord(
        SpecialKey::DocsTree, {Field::NodeExclusivePassword, Field::NodeModifyPassword,
                               Field::NodeUpdatePassword, Field::NodeReadPassword});
    if (!structure && !restoreStructureFromBackup(session)) {
        if (isTutorial(path)) {
            st.CloseDatabase();
            return closedState(session);
        }
        return seedRoad(session, path, std::nullopt);
    }
    const OpenResult opened = loadRoad(session, path, request.startupNodePath);
    if (replacing)
        shell::GiveBackFreedMemory();
    return opened;
}

// Asks for a title and then a file, and hands both to OpenDesiredDatabase. The open database is
// closed before the first dialog, so cancelling later returns Closed and does not bring it back.
OpenResult CreateNewDatabase(shell::Session& session)
{
    if (!content::CheckEdits(session) || shell::RefusedWhileResults(session))
        return OpenResult::NotOpened;
    if (session.outline.count() > 0)
        CloseCurrentDatabase(session);
    const bool sortedDefault = session.settingOn(shell::Setting::RootSorted);
    const shell::NewDatabaseAnswer answer =
        session.messages.dialogs().runNewDatabaseDialog(sortedDefault);
    // The dialog's answer is left where every dialog leaves it.
    session.messages.MessageAnswer =
        answer.description.isEmpty() ? QStringLiteral("Cancel") : answer.description;
    if (answer.description.isEmpty())
        return OpenResult::Closed;
    // Becomes the default of the next dialog and is also what seedRoad uses when it rebuilds a
    // file without a dialog.
    if (session.settings)
        session.settings->setOn(shell::Setting::RootSorted, answer.sorted);

    shell::FileChoice choice;
    choice.title = QStringLiteral("Please Specify the Name and the Location for your new Database");
    choice.filter = shell::ProductName() + QStringLiteral(" Database (*.xrd)");
    choice.defaultExtension = QStringLiteral("xrd");
    choice.startFolder = session.setting(shell::Setting::FileOpenDir, QDir::currentPath());
    choice.fileName = answer.description;
    choice.offerServer = true;
    QString file = session.messages.dialogs().chooseSaveFile(choice);
    if (file.isEmpty())
        return OpenResult::Closed;
    // A name on a server has no file name rules, and is never replaced.
    if (IsServerAddress(file)) {
        if (NotesDatabaseExists(file)) {
            session.messages.inform(QStringLiteral("Properties"),
                                    QStringLiteral("Creating A New Database"),
                                    QStringLiteral("A notes database is already there: ") + file);
            return OpenResult::Closed;
        }
    } else if (QFileInfo(file).completeBaseName().trimmed().isEmpty()) {
        session.messages.inform(QStringLiteral("Properties"),
                                QStringLiteral("Creating A New Database"),
                                QStringLiteral("A file name must be supplied."));
        return OpenResult::Closed;
    }
    // "Work" becomes "Work.xrd", while "Work.2" already has a suffix and stays. This is done
    // before the test for an existing file, so that the test sees the final name.
    if (!IsServerAddress(file) && QFileInfo(file).suffix().isEmpty())
        file += QStringLiteral(".xrd");
    if (!IsServerAddress(file) && QFileInfo::exists(file)) {
        session.messages.ShowMessage(
            true, true, false, false, QString(), shell::ProgramTitle(),
            QStringLiteral("This file already exist ... do you want to replace it?"));
        if (session.messages.MessageAnswer == QLatin1String("No"))
            return OpenResult::Closed;
        // The old file goes first, so the new database does not start on top of its records. If it
        // cannot be removed, nothing is created.
        if (!QFile::remove(file)) {
            session.messages.plain(
                QStringLiteral("DB Open Failure ... the file could not be replaced: ") +
                QDir::toNativeSeparators(file));
            return OpenResult::NotOpened;
        }
    }
    if (!folderOf(file).isEmpty())
        session.setSetting(shell::Setting::FileOpenDir, folderOf(file));
    // Set here because a creating request leaves OpenDesiredDatabase for seedRoad before the
    // assignment there, and the known databases are recorded under this path.
    session.CurrentDBPath = file;
    session.AccessLevel = access::Unprotected;
    OpenRequest request;
    request.path = file;
    request.creating = NewDatabase{answer.description, answer.sorted};
    const OpenResult result = OpenDesiredDatabase(session, request);
    // A creating request also returns before the kind is read from the file, so the kind and its
    // words are set here, whatever the result was.
    SetPersonalityToQX32(session);
    return result;
}

} // namespace quillmar::database
