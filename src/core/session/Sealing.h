#pragma once
// Protected branches: their notes lie in the file sealed with a key derived from a passphrase
// (Argon2id), each note (plain and rich text) under its own random nonce with
// XChaCha20-Poly1305, and the protection's id and the key of the record it was sealed for as
// associated data, so that a sealed note copied onto another record is refused. Titles stay
// readable: the outline loads without the passphrase.
//
// Each sealed record says so in NodeUserFields, a field ordinary node records leave free:
//   "quillmar-sealed/2;PROTECTION;SEALED-FOR;SALT;OPSLIMIT;MEMLIMIT;CHECK[;top]"
// PROTECTION is the protection's random id, SEALED-FOR the key of the record the note is in,
// SALT and CHECK base64 (CHECK: a known text sealed with the key, to tell a wrong passphrase),
// "top" on the record of the branch the protection was made on. A note opens only in the
// record SEALED-FOR names: moved with its marker onto another record of the file, it is
// refused. Where a record gets another key (an import, a copy, a restore whose key is taken)
// its note is opened and sealed again for the new key, which needs the protection unlocked.
// Every record carries everything needed to unlock it: a transfer file, the trash or a copy
// keeps the branch protected with the same passphrase.
// Files sealed before carry "quillmar-sealed/1": SEALED-FOR then is the record the note was
// first sealed for, kept when an import gave it another key; such a note opens wherever its
// marker is, and is sealed in the new form when it is next saved.

#include <QByteArray>
#include <QByteArrayView>
#include <QSet>
#include <QString>
#include <map>
#include <memory>
#include <optional>

namespace quillmar::shell {
class Session;
}

namespace quillmar::content {

struct SealMarker
{
    QString protection;
    QString sealedFor;
    QByteArray salt;
    unsigned long long opslimit = 0;
    unsigned long long memlimit = 0;
    QByteArray check;
    bool top = false;
    int version = 2; // the marker's form (1: made before notes were bound to their record)

    // nullopt when field is no marker (an ordinary record) or a damaged one (see IsSealed).
    static std::optional<SealMarker> parse(const QString& field);
    QString text() const;
};

// The field says the record is sealed (a damaged marker included: such a note is never shown
// or written as if it were plain); also on the field's UTF-8 as a statement gives it.
bool IsSealed(const QString& userFields);
bool IsSealed(QByteArrayView userFieldsUtf8);

// The NodeUserFields of key's record in the open database; empty when it has none or no record.
QString UserFieldsOf(shell::Session& session, const QString& key);
// Whether key's record is sealed; nullopt when no database is open or it could not be read
// (another copy's long write, say), so that a caller asks again later.
std::optional<bool> RecordIsSealed(shell::Session& session, const QString& key);

// Overwrites a passphrase's characters (or bytes) with zeros and empties it. Only a buffer the
// text owns alone is overwritten (a shared one is another holder's to wipe): take the text from
// where it was typed or read so that it is the last copy.
void WipeText(QString& text);
void WipeText(QByteArray& bytes);

// A protection's key, in memory libsodium guards (sodium_malloc) and wipes when it goes.
class ProtectionKey
{
public:
    ProtectionKey();
    ~ProtectionKey();
    ProtectionKey(const ProtectionKey&) = delete;
    ProtectionKey& operator=(const ProtectionKey&) = delete;
    unsigned char* bytes() { return data; }
    const unsigned char* bytes() const { return data; }
    bool valid() const { return data != nullptr; }

private:
    unsigned char* data = nullptr;
};

// The protections unlocked in this session, by id; forgetting them wipes the keys.
class UnlockedProtections
{
public:
    const ProtectionKey* key(const QString& protection) const;
    void keep(const QString& protection, std::unique_ptr<ProtectionKey> key);
    void forget(const QString& protection);
    void forgetAll();
    bool empty() const { return keys.empty(); }

private:
    std::map<QString, std::unique_ptr<ProtectionKey>> keys;
};

// A new protection for the branch whose record is recordKey: a random id and salt, the key
// derived from passphrase (into *key) and the check sealed with it. nullopt when libsodium
// cannot work (no memory).
std::optional<SealMarker> NewProtection(const QString& passphrase, const QString& recordKey,
                                        std::unique_ptr<ProtectionKey>* key);

enum class UnlockResult { Unlocked, WrongPassphrase, Failed };
// Derives the key of marker's protection from passphrase and checks it; unlocked, it is kept in
// the session until the branches are locked again.
UnlockResult Unlock(shell::Session& session, const SealMarker& marker, const QString& passphrase);

// The marker a record sealed for recordKey under an existing protection carries.
SealMarker MarkerFor(const SealMarker& protection, const QString& recordKey, bool top);
// A note under marker may open in the record with recordKey: the one it was sealed for (any
// record, for the older form).
bool SealedHere(const SealMarker& marker, const QString& recordKey);

// A text sealed ("qs1:" and base64 of nonce and cipher text), and opened again: nullopt when
// it was changed, sealed with another key or for another record.
QString SealText(const QString& text, const ProtectionKey& key, const SealMarker& marker);
std::optional<QString> OpenText(const QString& sealed, const ProtectionKey& key,
                                const SealMarker& marker);

// What a record's note reads as in this session.
struct NoteView
{
    enum class State { Plain, Unlocked, Locked, Tampered };
    State state = State::Plain;
    QString plain;
    QString rich;
    std::optional<SealMarker> marker;
    bool readable() const { return state == State::Plain || state == State::Unlocked; }
};
// recordKey: the key of the record the fields were read from.
NoteView ViewNote(shell::Session& session, const QString& userFields, const QString& plain,
                  const QString& rich, const QString& recordKey);
// The plain text alone, when this session can read it; nullopt for a sealed note that is
// locked or not as it was sealed.
std::optional<QString> ReadablePlain(shell::Session& session, const QString& userFields,
                                     const QString& plain, const QString& recordKey);
// The key of marker's protection when it is unlocked (the session's passphrase to try is tried
// once on a locked one); nullptr when locked.
const ProtectionKey* KeyOf(shell::Session& session, const SealMarker& marker);
// How many distinct protections a session's passphrase is tried on at the most.
constexpr qsizetype kMostProtectionsTried = 8;

// The keys of every record whose note is sealed (one read of the table); nullopt when the
// database could not be read.
std::optional<QSet<QString>> SealedKeys(shell::Session& session);

// A new branch's record (key) inside a protected branch is protected as its parent is: the
// parent's marker, sealed for key, joins fields, and so do its note fields (NodeDocument-
// Attributes and -Keywords) sealed with that protection's key. Nothing changes when the parent
// is not protected. False (fields unchanged) when the note has text and the protection is
// locked in this session: such a record must not be written in the clear.
bool ProtectAsParent(shell::Session& session, const QString& key,
                     QList<std::pair<QString, QString>>* fields);

// A note's plain text as an export writes it, given the record's marker (NodeUserFields) and
// text: a sealed note's opened text, or "[protected]" when it is locked or does not open.
QString ExportablePlain(shell::Session& session, const QString& userFields, const QString& plain,
                        const QString& recordKey);

// A plain branch going into a protected one (moved, copied, imported or restored): asked
// about first, when the branch's new parent with parentKey is protected and the branch (title;
// empty: the branch being imported) is not (sealed). Yes: its notes are to be sealed under
// that protection as the change is stored (*protect is set; a locked protection asks for its
// passphrase, and a wrong or missing one refuses), No: it goes in as it is, Cancel: refused.
// True when it may go in.
bool AskToJoinProtection(shell::Session& session, const QString& title, bool sealed,
                         const QString& parentKey, bool* protect);

// Before an export in the window: when the current branch holds protected notes that are
// locked, the user is told they go out as "[protected]" and asked whether to export anyway
// (No: unlock them first). True when the export may go on.
bool LockedNotesMayGoOut(shell::Session& session);
// The same for the branches with keys, named by what (for example "of the search results").
bool LockedNotesMayGoOut(shell::Session& session, const QStringList& keys, const QString& what);

// What the editor shows in place of a note that cannot be read (rich text).
QString SealedNoteNotice(bool tampered);

// What exports write for a note that is not readable.
inline QString ProtectedPlaceholder()
{
    return QStringLiteral("[protected]");
}

} // namespace quillmar::content
