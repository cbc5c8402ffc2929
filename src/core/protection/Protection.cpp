/*
 * Encrypts the notes of a whole branch under a passphrase, decrypts them again, and unlocks or
 * locks them for the session. Protecting and removing share one path: the passphrase gives a key,
 * then rewriteAsStored runs a per-note function over the branch's records in one transaction,
 * repeating it on a reloaded outline when another copy changed that. Each sealed record carries a
 * marker in its user fields that names its protection, and session.Unlocked holds the keys by that
 * name. Unlocking and locking change those held keys and write no notes through the rewrite. The
 * functions ending in Command ask for the passphrase where one is needed and hand it to the
 * operation.
 */
#include "Protection.h"

#include "ports/Dialogs.h"
#include "ports/TestPause.h"
#include "session/Access.h"
#include "session/BranchList.h"
#include "session/DatabaseLock.h"
#include "session/NoteRevisions.h"
#include "session/NoteText.h"
#include "session/RecordFields.h"
#include "session/Sealing.h"
#include "session/Selection.h"
#include "session/Session.h"
#include "session/TreeLoader.h"
#include "store/Database.h"
#include "store/RecordDate.h"
#include "store/Schema.h"

namespace quillmar::protection {

namespace Field = store::Field;
using content::SealMarker;

namespace {

const QString kImage = QStringLiteral("Password");
const QString kHeading = QStringLiteral("Protected Branches");

void tell(shell::Session& session, const QString& text)
{
    session.messages.inform(kImage, kHeading, text);
}

// The gate before a rewrite of notes. It is passed twice when the user starts from a Command
// function: once before the prompt, and again inside the operation, which can also be called
// without a prompt. A read-only database is tested last and has its own message; the earlier
// refusals add none here.
bool mayChange(shell::Session& session)
{
    if (!content::CheckEdits(session) || !session.store.DBIsOpen || !session.currentNode ||
        access::AccessDenied(session, access::Author))
        return false;
    if (session.store.ReadOnly) {
        session.store.ShowReadOnly();
        return false;
    }
    return true;
}

using Writes = std::vector<std::pair<QString, store::NotesStore::FieldValues>>;

// Refused means the per-note function said no and has already told why; Failed is a read, write or
// commit that went wrong, told by rewriteBranch itself. Stale goes no further than
// rewriteAsStored, which turns it into another try or a refusal.
enum class Rewrite { Done, Refused, Failed, Stale };

// Reads the note fields (marker, plain, rich) of each record of the branch and writes what
// perNote adds to the writes for it, in one writing transaction (no other copy saves a note
// between the read and the write), with secure_delete on so that no page a note leaves keeps
// its former text in the file. perNote returns false (having told why) to change nothing.
// The branch's records are those of the stored outline: when another copy stored a changed
// outline since this one loaded (a branch added in it, or moved out), nothing is written and
// the result is Stale.
template <typename PerNote>
Rewrite rewriteBranch(shell::Session& session, outline::Node* top, PerNote perNote)
{
    store::Database& db = session.store.NotesDB;
    // Stays empty for a server database, or when the setting could not be read; nothing is put
    // back at the end then.
    std::optional<QString> secureDelete;
    if (!db.isServer()) {
        store::Statement read(db, QStringLiteral("PRAGMA secure_delete"));
        if (read.isValid() && read.step() == store::engine::Step::Row)
            secureDelete = read.text(0);
        db.exec(QStringLiteral("PRAGMA secure_delete = ON"));
    }
    Rewrite result = Rewrite::Failed;
    QString why;
    {
        // The block around the transaction closes it before secure_delete is put back, so the
        // commit still runs with the setting on.
        store::Transaction transaction(db);
        // Compared inside the transaction: a stamp checked before it could be out of date by the
        // time the notes are written.
        if (transaction.isActive() && content::GetTreeLockingData(session) &&
            !content::SameStamp(session.StoredTreeStamp, session.TreeStamp)) {
            result = Rewrite::Stale;
        } else if (transaction.isActive()) {
            // The list comes from the outline this session has loaded, which is why the stamps had
            // to agree first.
            const outline::BranchList branch = outline::BuildBranchList(session, top);
            // The order of the fields here fixes the indexes the per-note functions use: values[0]
            // is the marker, values[1] the plain text and values[2] the rich text.
            const content::RecordFields records =
                content::ReadRecordFields(session, branch.keys,
                                          {Field::NodeUserFields, Field::NodeDocumentAttributes,
                                           Field::NodeDocumentKeywords});
            // Without a value this means a note was refused; an empty list means there was nothing
            // to write, which still commits and counts as Done. The field writes are collected
            // first and carried out after the last note was accepted, so a refusal at the tenth
            // note comes before the first of them.
            std::optional<Writes> writes = Writes();
            for (const QString& key : branch.keys) {
                // A key of the outline without a record in the result is passed over and does not
                // stop the rewrite.
                const auto found = records.byKey.constFind(key);
                if (records.ok && found != records.byKey.cend() && !perNote(key, *found, *writes)) {
                    writes.reset();
                    break;
                }
            }
            bool ok = records.ok && writes;
            for (size_t i = 0; ok && i < writes->size(); ++i)
                ok = session.store.WriteNodeFields((*writes)[i].first, (*writes)[i].second);
            if (ok && transaction.commit())
                result = Rewrite::Done;
            else if (records.ok && !writes)
                result = Rewrite::Refused;
            why = records.ok ? db.errorText() : records.error;
        } else {
            why = db.errorText();
        }
    }
    // Back to what was in force (Debian's SQLite keeps secure_delete on by default).
    if (secureDelete)
        db.exec(QStringLiteral("PRAGMA secure_delete = ") + (secureDelete == QLatin1String("1")
                                                                 ? QStringLiteral("ON")
                                                                 : QStringLiteral("OFF")));
    if (result == Rewrite::Failed)
        tell(session, QStringLiteral("The notes could not be written (") + why +
                          QStringLiteral("); nothing was changed."));
    return result;
}

// rewriteBranch on top; when another copy stored a changed outline meanwhile, the outline is
// reloaded and the rewrite runs again on the same branch as the file now holds it (top then
// points to its new node).
template <typename PerNote>
Rewrite rewriteAsStored(shell::Session& session, outline::Node*& top, PerNote perNote)
{
    // Copied because the reload below replaces the nodes: top may point to nothing afterwards, and
    // the key is what finds the branch again.
    const QString key = top->key();
    shell::PauseAt(shell::kPauseProtect);
    for (int tries = 0; tries < 3; ++tries) {
        const Rewrite done = rewriteBranch(session, top, perNote);
        if (done != Rewrite::Stale)
            return done;
        outline::RefreshTreeNow(session);
        // top is a reference to the caller's variable, which the per-note functions capture by
        // reference too, so on the next try they compare keys and name the branch through the new
        // node.
        top = session.outline.item(key);
        if (!top) {
            tell(session, QStringLiteral("Another copy deleted the branch meanwhile; nothing was "
                                         "changed."));
            return Rewrite::Refused;
        }
        editing::NodeClick(session, top);
    }
    // Reached after three tries that each found the outline changed. The limit keeps a busy
    // database from holding the user here without end.
    tell(session, QStringLiteral("Other copies keep changing the outline; nothing was changed. "
                                 "Try again in a moment."));
    return Rewrite::Refused;
}

// The current note again, as this session can read it now.
void showCurrent(shell::Session& session)
{
    // The callers have been through CheckEdits before this. The flag is cleared so that the text
    // still in the editor does not count as an edit of a note that was just rewritten or locked.
    session.EditsPending = false;
    editing::NodeClick(session, session.currentNode);
}

QString now(shell::Session& session)
{
    return store::RecordDate::format(store::RecordDate::dayNumber(session.clock.now()));
}

} // namespace

// Tells what the record says, not whether the note can be read now: a branch unlocked for this
// session still counts as protected, and so does one whose marker is damaged and cannot be parsed.
bool CurrentIsProtected(shell::Session& session)
{
    return session.store.DBIsOpen && session.currentNode &&
           content::IsSealed(content::UserFieldsOf(session, session.currentNode->key()));
}

// Scores one point a character and four for each kind of character used, whatever their number.
// Given the minimum length, 12 small letters score 12 + 4 = 16, weak; 12 characters of small
// letters, capitals and digits score 12 + 12 = 24, fair; with a punctuation mark among the 12 it
// is 12 + 16 = 28, strong. Length alone gets there as well: 24 small letters make 28.
QString StrengthOf(const QString& passphrase)
{
    if (passphrase.size() < kMinPassphraseLength)
        return QStringLiteral("too short");
    int kinds = 0;
    bool lower = false, upper = false, digit = false, other = false;
    for (const QChar c : passphrase) {
        lower = lower || c.isLower();
        upper = upper || c.isUpper();
        digit = digit || c.isDigit();
        // Spaces and punctuation fall in this kind. Letters of scripts without capitals fall in
        // none of the four and add only their length.
        other = other || !c.isLetterOrNumber();
    }
    kinds = int(lower) + int(upper) + int(digit) + int(other);
    const int score = int(passphrase.size()) + 4 * kinds;
    if (score >= 28)
        return QStringLiteral("strong");
    return score >= 18 ? QStringLiteral("fair") : QStringLiteral("weak");
}

// Seals the current branch and the branches below it under a new key. The checks that need no key
// come first; then the key is derived, the notes are rewritten together, and the key is kept for
// the session once that has succeeded.
shell::Result ProtectBranch(shell::Session& session, const QString& passphrase)
{
    const shell::CommandScope scope(session);
    if (!mayChange(session))
        return scope.refused();
    if (passphrase.size() < kMinPassphraseLength) {
        tell(
            session,
            QStringLiteral("A passphrase needs at least %1 characters.").arg(kMinPassphraseLength));
        return scope.refused();
    }
    outline::Node* top = session.currentNode;
    // Starts at the parent, so this finds a protection made further up. One on the branch itself
    // or below it is found by the per-note function during the rewrite.
    for (const outline::Node* up = top->parent(); up; up = up->parent())
        if (content::IsSealed(content::UserFieldsOf(session, up->key()))) {
            tell(session, QStringLiteral("'") + top->text() +
                              QStringLiteral("' is inside a protected branch already."));
            return scope.refused();
        }
    // The key first: deriving it takes a moment, which is not spent holding the database.
    std::unique_ptr<content::ProtectionKey> key;
    // One protection and one key serve the whole branch; MarkerFor makes each record's own marker
    // from it below.
    const std::optional<SealMarker> protection =
        content::NewProtection(passphrase, top->key(), &key);
    if (!protection) {
        tell(session, QStringLiteral("The passphrase could not be turned into a key (not enough "
                                     "memory?); nothing was changed."));
        return scope.failed();
    }
    // Taken once, so that the records of the branch get the same modification time even when the
    // rewrite has to run again.
    const QString stamp = now(session);
    const Rewrite done = rewriteAsStored(
        session, top, [&](const QString& recordKey, const QStringList& values, Writes& writes) {
            // A record has room for one marker. Sealing a sealed note again would overwrite the
            // marker that its first protection needs for opening it.
            if (content::IsSealed(values[0])) {
                tell(session, QStringLiteral("A branch in '") + top->text() +
                                  QStringLiteral("' is protected already; remove that "
                                                 "protection first."));
                return false;
            }
            // The last argument is true for the branch's own record alone; RemoveProtection later
            // accepts no other record as its starting point.
            const SealMarker marker =
                content::MarkerFor(*protection, recordKey, recordKey == top->key());
            // Its former texts are sealed with it: none stays in the clear.
            if (!content::SealHistory(session, recordKey, *key, marker))
                return false;
            // Texts and marker go in one write of the record: sealed text without its marker could
            // not be opened, and a marker over plain text would be false.
            writes.push_back(
                {recordKey,
                 {{Field::NodeDocumentAttributes, content::SealText(values[1], *key, marker)},
                  {Field::NodeDocumentKeywords, content::SealText(values[2], *key, marker)},
                  {Field::NodeUserFields, marker.text()},
                  {Field::NodeLastModDateTime, stamp}}});
            return true;
        });
    if (done != Rewrite::Done)
        return done == Rewrite::Refused ? scope.refused() : scope.failed();
    // After the commit, as the rewrite still used the key and a failed one must leave no key for a
    // protection that is not in the file. It also has to come before showCurrent, which needs the
    // key to show the note just sealed.
    session.Unlocked.keep(protection->protection, std::move(key));
    showCurrent(session);
    return scope.done();
}

// Asks for neither Author access nor a writable database, since it rewrites no note. The records
// of a branch share one protection, so a single passphrase opens them together.
shell::Result UnlockBranch(shell::Session& session, const QString& passphrase)
{
    const shell::CommandScope scope(session);
    if (!content::CheckEdits(session) || !session.store.DBIsOpen || !session.currentNode)
        return scope.refused();
    const QString field = content::UserFieldsOf(session, session.currentNode->key());
    const std::optional<SealMarker> marker = SealMarker::parse(field);
    if (!marker) {
        // No marker could be parsed, which has two causes: the field is sealed but unreadable, or
        // it holds no protection.
        tell(session, content::IsSealed(field)
                          ? QStringLiteral("The protection of this branch is damaged in the "
                                           "file; it cannot be unlocked.")
                          : QStringLiteral("This branch is not protected."));
        return scope.refused();
    }
    // The key is held already, for instance right after ProtectBranch, so the passphrase is not
    // tried and the costly derivation is spared.
    if (session.Unlocked.key(marker->protection))
        return scope.done();
    switch (content::Unlock(session, *marker, passphrase)) {
    case content::UnlockResult::Unlocked:
        showCurrent(session);
        return scope.done();
    case content::UnlockResult::WrongPassphrase:
        tell(session, QStringLiteral("That is not the passphrase of this branch. Nothing was "
                                     "unlocked."));
        return scope.refused();
    case content::UnlockResult::Failed:
        break;
    }
    tell(session, QStringLiteral("The protection of this branch could not be checked (not "
                                 "enough memory, or damaged in the file)."));
    return scope.failed();
}

// Pending edits are settled while the keys are still held, because a changed note of a protected
// branch cannot be sealed without its key. When CheckEdits says no, the keys stay and nothing is
// locked.
void LockAll(shell::Session& session)
{
    if (!content::CheckEdits(session))
        return;
    session.Unlocked.forgetAll();
    session.PassphraseTried.clear();
    // Without this the editor would go on showing the readable text of a note whose key is gone.
    if (session.currentNode && session.store.DBIsOpen)
        showCurrent(session);
}

// Writes the branch's notes back as plain text, former texts included. It is all or nothing: one
// note that cannot be opened refuses the whole removal, since its marker and key would otherwise
// be lost to it.
shell::Result RemoveProtection(shell::Session& session, const QString& passphrase)
{
    const shell::CommandScope scope(session);
    if (!mayChange(session))
        return scope.refused();
    outline::Node* top = session.currentNode;
    const std::optional<SealMarker> marker =
        SealMarker::parse(content::UserFieldsOf(session, top->key()));
    // A branch further down carries a marker too, but starting there would open part of the
    // protection and leave the rest sealed. A marker that cannot be parsed is refused with the
    // same words.
    if (!marker || !marker->top) {
        tell(session, QStringLiteral("'") + top->text() +
                          QStringLiteral("' is not the branch a protection was made on; select "
                                         "that branch to remove its protection."));
        return scope.refused();
    }
    // The passphrase again, even when unlocked: removing protection is a choice made twice.
    const content::UnlockResult checked = content::Unlock(session, *marker, passphrase);
    if (checked != content::UnlockResult::Unlocked) {
        tell(session, checked == content::UnlockResult::WrongPassphrase
                          ? QStringLiteral("That is not the passphrase of this branch. Nothing "
                                           "was changed.")
                          : QStringLiteral("The protection could not be checked; nothing was "
                                           "changed."));
        return scope.refused();
    }
    // Unlock has put the key among the session's keys, and this pointer leads into them. The
    // rewrite uses it throughout, so the key may be forgotten only afterwards.
    const content::ProtectionKey* key = session.Unlocked.key(marker->protection);
    const QString stamp = now(session);
    const Rewrite done = rewriteAsStored(
        session, top, [&](const QString& recordKey, const QStringList& values, Writes& writes) {
            const std::optional<SealMarker> own = SealMarker::parse(values[0]);
            if (!own && content::IsSealed(values[0])) {
                // Its note could not be opened again once the other markers are gone.
                tell(session, QStringLiteral("The protection of a branch in '") + top->text() +
                                  QStringLiteral("' is damaged in the file, so its note cannot be "
                                                 "opened. Nothing was changed."));
                return false;
            }
            if (!own || own->protection != marker->protection)
                return true; // not of this protection (moved in from elsewhere)
            // No value means the text cannot be opened; an empty value means the note is empty.
            // The two must stay apart, or an unreadable note would be written back as an empty
            // one. An empty field is not decrypted at all.
            const auto open = [&](const QString& sealed) {
                if (!content::SealedHere(*own, recordKey))
                    return std::optional<QString>(); // moved here with its marker
                return sealed.isEmpty() ? std::optional<QString>(QString())
                                        : content::OpenText(sealed, *key, *own);
            };
            const std::optional<QString> plain = open(values[1]);
            const std::optional<QString> rich = open(values[2]);
            if (!plain || !rich) {
                tell(session,
                     QStringLiteral("The note of a branch in '") + top->text() +
                         QStringLiteral("' cannot be opened: it was changed in the file or moved "
                                        "onto another record. Nothing was changed."));
                return false;
            }
            // Runs inside the rewrite's transaction, like the sealing of the history in
            // ProtectBranch, so former texts and notes change together.
            if (!content::OpenHistory(session, recordKey, *key, *own)) {
                tell(session, QStringLiteral("A former text of a note in '") + top->text() +
                                  QStringLiteral("' cannot be opened. Nothing was changed."));
                return false;
            }
            writes.push_back({recordKey,
                              {{Field::NodeDocumentAttributes, *plain},
                               {Field::NodeDocumentKeywords, *rich},
                               {Field::NodeUserFields, QStringLiteral("")},
                               {Field::NodeLastModDateTime, stamp}}});
            return true;
        });
    if (done != Rewrite::Done)
        return done == Rewrite::Refused ? scope.refused() : scope.failed();
    // Forgotten after the commit: had the rewrite been refused or failed, the notes would still be
    // sealed and the key still of use.
    session.Unlocked.forget(marker->protection);
    showCurrent(session);
    return scope.done();
}

namespace {

// Asks for a passphrase, then runs command with it (nothing when cancelled).
void withPassphrase(shell::Session& session, const QString& title, const QString& message,
                    bool confirm,
                    shell::Result (*command)(shell::Session&, const QString& passphrase))
{
    // Empty text is how a cancelled prompt comes back. The command has finished with the
    // passphrase when it returns, so it is wiped after that, on both ways. The command's result is
    // dropped, as its messages come from the command itself.
    QString passphrase = session.messages.dialogs().askPassphrase({title, message, confirm});
    if (!passphrase.isEmpty())
        command(session, passphrase);
    content::WipeText(passphrase);
}

} // namespace

void ProtectBranchCommand(shell::Session& session)
{
    // Checked before the prompt so that nobody types a passphrase for a change that will be
    // refused; it also makes sure there is a current node to name in the question.
    if (!mayChange(session))
        return;
    // The one prompt with confirm set: a typing slip here would seal the notes under a passphrase
    // nobody knows, while on unlocking or removing it is simply refused.
    withPassphrase(
        session, QStringLiteral("Protect This Branch"),
        QStringLiteral("The notes of '") + session.currentNode->text() +
            QStringLiteral("' and of every branch below it will be encrypted in the file. Titles "
                           "stay readable.\n\nThere is no way to read the notes without this "
                           "passphrase: if it is lost, so are they."),
        true, ProtectBranch);
}

void RemoveProtectionCommand(shell::Session& session)
{
    if (!mayChange(session))
        return;
    withPassphrase(session, QStringLiteral("Remove Protection"),
                   QStringLiteral("The notes of '") + session.currentNode->text() +
                       QStringLiteral("' and the branches below it will be stored in plain text "
                                      "again. Type the branch's passphrase:"),
                   false, RemoveProtection);
}

void UnlockBranchCommand(shell::Session& session)
{
    // Lighter than mayChange, because a reader or a read-only database may unlock too. A closed
    // database is caught by CurrentIsProtected below.
    if (!content::CheckEdits(session) || !session.currentNode)
        return;
    if (!CurrentIsProtected(session)) {
        tell(session, QStringLiteral("This branch is not protected."));
        return;
    }
    withPassphrase(session, QStringLiteral("Unlock Protected Branch"),
                   QStringLiteral("The passphrase of '") + session.currentNode->text() +
                       QStringLiteral("' (it unlocks the branches protected with it for this "
                                      "session):"),
                   false, UnlockBranch);
}

void LockAllCommand(shell::Session& session)
{
    LockAll(session);
}

} // namespace quillmar::protection
