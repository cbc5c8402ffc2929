#pragma once
// The program-wide state of one open copy of the program, grouped by subsystem, with the
// ports it talks through. Passed by reference; two Sessions on one file play two computers.

#include "Access.h"
#include "History.h"
#include "Sealing.h"
#include "model/Outline.h"
#include "ports/Clock.h"
#include "ports/Desktop.h"
#include "ports/Messages.h"
#include "ports/NoteEditor.h"
#include "ports/StatusDisplay.h"
#include "store/NotesStore.h"
#include "store/RecordKeyList.h"
#include "store/SettingsCatalogue.h"

#include <QSet>
#include <QStringList>
#include <QTimer>
#include <array>
#include <functional>
#include <memory>
#include <optional>

namespace quillmar::shell {

inline std::array<QString, 9> InitialFileInfo()
{
    return {QString(),
            QString(),
            QString(),
            QString(),
            QStringLiteral("Last Accessed"),
            QStringLiteral("Size In Bytes"),
            QStringLiteral("Type"),
            QStringLiteral("Comment"),
            QStringLiteral("Keywords")};
}

// What a Session tells its listeners, after the change.
class SessionObserver
{
public:
    virtual ~SessionObserver() = default;
    // A node became current through the click handling (or stayed current when the note
    // being left could not be saved).
    virtual void nodeClicked(outline::Node* /*node*/) {}
    // The access level's control set applies (after an open).
    virtual void controlSetChanged(int /*level*/) {}
    // DatabaseTabs was rebuilt.
    virtual void tabsChanged() {}
    // The outline's picture list changed (at every open).
    virtual void picturesChanged() {}
    // Search results appeared or went.
    virtual void searchChanged() {}
    // The favorites list may have changed (added, removed, renamed, deleted, another database).
    virtual void favoritesChanged() {}
    // The user's settings were confirmed (Preferences): settings read at start apply again.
    virtual void settingsChanged() {}
    // Other copies' changes were shown (the outline reloaded, notes read again).
    virtual void othersChangesShown() {}
};

struct Ports
{
    Dialogs& dialogs;
    StatusDisplay& status;
    content::NoteEditor& editor;
    Clock& clock;
    RandomSource& random;
    QString programFolder;
};

class Session
{
public:
    explicit Session(const Ports& ports);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    Messages messages;
    StatusDisplay& status;
    content::NoteEditor& editor;
    Clock& clock;
    RandomSource& random;
    // Where documents, folders and web pages open (tests put a double here); not owned.
    Desktop* desktop = &SystemDesktop();

    // Store.
    store::NotesStore store;

    // Outline and its persistence.
    outline::Outline outline;
    outline::Node* currentNode = nullptr;
    // The nodes of the branch last walked (BuildBranchList), in pre-order, and the outline's
    // shape when it was walked.
    std::vector<outline::Node*> BranchNodes;
    quint64 BranchListShape = ~quint64(0);
    int TreeChangeCount = 0;
    // Record changes that go with the next store, in its transaction: the records (key, title)
    // of new branches, the records of removed branches and the titles whose favorites entries
    // go with them. Dropped when the outline is reloaded.
    struct PendingRecord
    {
        QString key;
        QString title;
        // Fields of the record besides a new branch's (an imported branch's note); they replace
        // the defaults of the same name.
        store::NotesStore::FieldValues fields = {};
        // A new branch protected as its parent is: its marker is taken from the parent when
        // the record is written (another copy may protect or unprotect the parent meanwhile).
        bool inheritsProtection = false;
    };
    QList<PendingRecord> PendingNewRecords;
    // The import under way was asked to protect what it brings into a protected branch: its
    // plain records are sealed as their parents are when written.
    bool ImportJoinsProtection = false;
    // Branches (their top keys) moved into a protected branch whose plain notes join that
    // protection: sealed by the store that records the move, in its transaction.
    QStringList PendingJoins;
    // Renamed branches' records (key, new title): written by the store that records the new
    // title in the outline, in its transaction, so that no copy sees one without the other.
    QList<std::pair<QString, QString>> PendingTitles;
    QStringList PendingRecordDeletes;
    QStringList PendingFavoriteDeletes;
    // The structural changes of this session on the open database, for undo and redo.
    history::History history;
    int SaveTreeEveryN = 1;
    // A store of an outline with at least this many branches shows its progress: it writes
    // some 50 MB at a million branches and takes about a second.
    int StoreBarBranches = 400000;
    double TreeStamp = 0;
    // Key of the node that was current at the last store, read with the structure text.
    QString StoredPositionKey;
    // Records of new branches this copy wrote ahead of its stored outline (a save interval
    // above 1): recovered, not left alone, when a reload finds them unlisted.
    QStringList RecordsWrittenAhead;
    // The last load rebuilt a damaged outline (the opening road stores it at once).
    bool OutlineRebuilt = false;
    // The records' keys read with the structure text (one snapshot), for the load's recovery.
    store::RecordKeyList StoredKeys;
    bool StoredKeysValid = false;
    // Key of the "Recovered Branches" branch the last load made; empty when none.
    QString RecoveredBranchKey;

    // Pictures: user-selectable images on or off, and the custom picture files in use (empty:
    // the standard pictures).
    bool UserSelectableImages = false;
    QStringList CustomTreeImageFiles;
    // The "Get Latest View Of Tree" menu is shown (multi-user use).
    bool LatestViewMenuShown = false;

    // Note content. EditsDropped: the last save let the user drop the edits (the branch was
    // protected meanwhile and no passphrase was given); a command that saves text fails then.
    bool EditsPending = false;
    bool EditsDropped = false;
    // Why the next save of a note replaces its text ("replace", "paste", "restore", "set-text"):
    // the former text is then kept as a revision whatever the quiet time. Empty: an edit.
    QString RevisionReason;
    bool NoteLoaded = false;
    bool OutlineBusy = false;
    // The note as this copy loaded (or last saved) it: the branch's key, the record's stamp
    // and rich text. A save that finds another copy's note in between asks before writing.
    QString LoadedNoteKey;
    QString LoadedNoteStamp;
    QString LoadedNoteText;
    // Protected branches: the protections unlocked in this session, the current note is sealed
    // and cannot be read (locked, or not as it was sealed: never shown, edited or saved), and a
    // passphrase to try on a locked protection before telling it is locked (quillmar-cli
    // --passphrase-file).
    content::UnlockedProtections Unlocked;
    bool NoteSealed = false;
    QString PassphraseToTry;
    QSet<QString> PassphraseTried; // the protections it was tried on
    // The nine information values of the current branch: 0 description, 1 location (folder
    // or web address), 2 the note's plain text, 3 free text, 4 to 8 spare slots that keep their
    // initial texts.
    std::array<QString, 9> FileInfo = InitialFileInfo();
    // Empties values 0 to 3 (no branch shown, or access denied).
    void ClearFileInfo();

    // Database lock.
    double LockStamp = 0;
    double StoredTreeStamp = 0;
    // The lock value this copy wrote when it took the lock (unique to this holder); empty
    // while it holds no lock. Refreshed every few seconds of holding, so that a waiting copy
    // sees a live holder and never takes it over.
    QString OwnLockText;
    QDateTime OwnLockRefreshed;
    // Refreshes the held lock while the program waits in a dialog (runs in its event loop).
    std::unique_ptr<QTimer> LockHeartbeat;
    std::optional<double> RejectedStoredStamp;
    std::optional<double> RejectedOwnStamp;
    // How many times Rejected refreshed a stale outline (commands are then to be repeated).
    int StaleRefreshes = 0;
    // How many times the window showed other copies' changes by itself.
    int OtherCopiesShown = 0;

    // Access control of the open database.
    int AccessLevel = access::Unprotected;
    access::StoredPasswords Passwords;

    // The contents list: the branches in pre-order by their outline Index; each shows as
    // "001 " + its full path (search::ContentsText), made when asked for.
    struct ContentsEntry
    {
        int index = 0;
    };
    QList<ContentsEntry> Contents;

    // Selection and the commands' enabled state that the window reflects.
    // Key of the node under the pointer at the last mouse press in the outline, or of the node
    // the keys or a command made current since (rename acts on it); empty for none (after a
    // double-click, a press on empty space or another button's release).
    QString PressedNodeKey;
    bool SortCommandEnabled = false;
    bool ExpandCommandsEnabled = false;
    bool SortCheckMark = false;
    // A favorite has the current branch's title.
    bool CurrentIsFavorite = false;

    // Search: the criteria as entered, their values (lstSearchStrings: upper case, trimmed),
    // the rule (All Must Match), the hits showing, and whether the contents list holds them.
    bool SearchActive = false;
    QString SearchCriteria;
    QStringList SearchStrings;
    bool MatchAll = false;
    int HitCount = 0;
    bool ContentsHoldHits = false;
    // The last search's scope: the branch it was limited to (empty: the whole outline), and
    // whether it searched the hits of an earlier one.
    QString SearchBranchKey;
    bool SearchNarrowed = false;
    // The window shows the search results pane (its toggle image): commands that would change
    // the outline or the open database are refused meanwhile (RefusedWhileResults).
    bool ResultsPaneShown = false;

    // Branch transfer: the transfer file of the last copy (empty when it failed or was
    // refused) or the file chosen for import; an import is under way; drag and drop copies
    // (true) or moves branches (not saved: every start moves).
    QString TransferFileName;
    bool ImportingBranch = false;
    // The import reads another format (OPML, Markdown) whose own report tells of cut titles.
    bool ImportReportsTitles = false;
    bool DragCopies = false;

    // The database last asked for (kept as "Last Database" at the end).
    QString CurrentDBPath;
    // The database tabs, the most recent first, and the one program selection to ignore.
    struct DatabaseTab
    {
        QString path;
        QString caption;
    };
    QList<DatabaseTab> DatabaseTabs;
    bool IgnoreTabClick = false;
    QString ItemWord = QStringLiteral("Branch");
    QString ItemWords = QStringLiteral("Branches");

    // The listeners told of what changed (the window's parts); not owned.
    void addObserver(SessionObserver* observer);
    void removeObserver(SessionObserver* observer);
    void notify(const std::function<void(SessionObserver&)>& tell);

    // Per-user settings; may be null (then defaults apply).
    class SettingsStore* settings = nullptr;
    // A setting through the catalogue (its default without a settings store).
    QString setting(const SettingKey& key) const;
    QString setting(const SettingKey& key, const QString& fallback) const;
    bool settingOn(const SettingKey& key) const;
    void setSetting(const SettingKey& key, const QString& value);

private:
    std::vector<SessionObserver*> observers;
};

} // namespace quillmar::shell
