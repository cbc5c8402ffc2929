/*
 * Keeps the notes of protected branches encrypted in their records under a key derived from a
 * passphrase. A marker in NodeUserFields names the protection, the record it was made for and the
 * inputs of the derivation; it decides whether the note fields are read as sealed. Unlock derives
 * the key, proves it on the marker's check value and stores it in session.Unlocked, where KeyOf
 * finds it for viewing, exporting and sealing. NewProtection creates a protection, and MarkerFor
 * carries it to further records. Marker and sealed text belong together: the text opens only with
 * the marker values it was sealed under.
 */
#include "Sealing.h"

#include "BranchList.h"
#include "RecordFields.h"
#include "Session.h"
#include "store/Database.h"
#include "store/Schema.h"

#include <QStringList>
#include <algorithm>
#include <sodium.h>

namespace quillmar::content {

namespace {

// Every marker starts so (a damaged one included); the number after it is the marker's form.
const QString kPrefix = QStringLiteral("quillmar-sealed/");
// Form 1 is accepted on whichever record it stands; form 2 only on the record it names (see
// SealedHere).
const QString kPrefix1 = QStringLiteral("quillmar-sealed/1");
const QString kPrefix2 = QStringLiteral("quillmar-sealed/2");
const QString kSealedText = QStringLiteral("qs1:");
// Sealed into the marker of each new protection and compared by Unlock. Changing this text would
// make existing protections refuse their right passphrase.
const QByteArray kCheckText = QByteArrayLiteral("quillmar protected branch");
constexpr int kKeyBytes = crypto_aead_xchacha20poly1305_ietf_KEYBYTES;

// sodium_init returns 0 at first, 1 when already initialized and -1 on failure, so 0 and 1 both
// count as ready. The static runs it once and keeps the answer.
bool ready()
{
    static const bool ok = sodium_init() >= 0;
    return ok;
}

// Ties a sealed text to its protection and record: for protection ab and record 17, form 1 gives
// "ab;17" and form 2 gives "2;ab;17". A change to any of these parts makes the text unopenable
// until it is sealed anew. The top flag is not included, so it can change without resealing.
QByteArray associatedData(const SealMarker& marker)
{
    // The form is part of it: a note sealed under one form never opens under the other's rule.
    const QString bound = marker.protection + QLatin1Char(';') + marker.sealedFor;
    return (marker.version == 1 ? bound : QStringLiteral("2;") + bound).toUtf8();
}

// The result is nonce, ciphertext and tag in one array: a text of 10 bytes becomes 24 + 10 + 16 =
// 50 bytes. openBytes relies on this layout.
QByteArray sealBytes(const QByteArray& plain, const ProtectionKey& key, const QByteArray& ad)
{
    QByteArray out(crypto_aead_xchacha20poly1305_ietf_NPUBBYTES + plain.size() +
                       crypto_aead_xchacha20poly1305_ietf_ABYTES,
                   Qt::Uninitialized);
    auto* nonce = reinterpret_cast<unsigned char*>(out.data());
    // A fresh random nonce for each call: a nonce must not repeat under one key. It also makes the
    // same text seal to different bytes each time.
    randombytes_buf(nonce, crypto_aead_xchacha20poly1305_ietf_NPUBBYTES);
    unsigned long long length = 0;
    crypto_aead_xchacha20poly1305_ietf_encrypt(
        nonce + crypto_aead_xchacha20poly1305_ietf_NPUBBYTES, &length,
        reinterpret_cast<const unsigned char*>(plain.constData()), plain.size(),
        reinterpret_cast<const unsigned char*>(ad.constData()), ad.size(), nullptr, nonce,
        key.bytes());
    out.resize(qsizetype(crypto_aead_xchacha20poly1305_ietf_NPUBBYTES + length));
    return out;
}

// Reverses sealBytes. A wrong key, altered bytes and different associated data all end in nullopt
// and cannot be told apart here.
std::optional<QByteArray> openBytes(const QByteArray& sealed, const ProtectionKey& key,
                                    const QByteArray& ad)
{
    const qsizetype overhead =
        crypto_aead_xchacha20poly1305_ietf_NPUBBYTES + crypto_aead_xchacha20poly1305_ietf_ABYTES;
    // Anything under 40 bytes cannot hold nonce and tag and would give plain a negative size;
    // exactly 40 bytes is a sealed empty text.
    if (sealed.size() < overhead)
        return std::nullopt;
    QByteArray plain(sealed.size() - overhead, Qt::Uninitialized);
    const auto* nonce = reinterpret_cast<const unsigned char*>(sealed.constData());
    unsigned long long length = 0;
    if (crypto_aead_xchacha20poly1305_ietf_decrypt(
            reinterpret_cast<unsigned char*>(plain.data()), &length, nullptr,
            nonce + crypto_aead_xchacha20poly1305_ietf_NPUBBYTES,
            sealed.size() - crypto_aead_xchacha20poly1305_ietf_NPUBBYTES,
            reinterpret_cast<const unsigned char*>(ad.constData()), ad.size(), nonce,
            key.bytes()) != 0)
        return std::nullopt;
    plain.resize(qsizetype(length));
    return plain;
}

// Derives the key from the passphrase with Argon2id, using the salt and limits in the marker. The
// salt's size is tested first because crypto_pwhash reads a fixed number of bytes from that
// pointer, whatever the array holds. True says only that a key was made, not that the passphrase
// is right.
bool derive(const QString& passphrase, const SealMarker& marker, ProtectionKey& key)
{
    QByteArray secret = passphrase.toUtf8();
    const bool ok =
        key.valid() && marker.salt.size() == crypto_pwhash_SALTBYTES &&
        // Limits a file asks for beyond moderate are refused: a changed marker must not make
        // an unlock take minutes or gigabytes.
        marker.opslimit >= crypto_pwhash_OPSLIMIT_MIN &&
        marker.opslimit <= crypto_pwhash_OPSLIMIT_MODERATE &&
        marker.memlimit >= crypto_pwhash_MEMLIMIT_MIN &&
        marker.memlimit <= crypto_pwhash_MEMLIMIT_MODERATE &&
        crypto_pwhash(key.bytes(), kKeyBytes, secret.constData(), secret.size(),
                      reinterpret_cast<const unsigned char*>(marker.salt.constData()),
                      marker.opslimit, size_t(marker.memlimit), crypto_pwhash_ALG_ARGON2ID13) == 0;
    // The UTF-8 copy is wiped on success and failure alike; the QString passed in remains the
    // caller's to wipe.
    WipeText(secret);
    return ok;
}

} // namespace

// Reads form;protection;sealedFor;salt;opslimit;memlimit;check with an optional ";top" at the end.
// A form number other than 1 or 2 gives nullopt, although IsSealed still calls such a field
// sealed.
std::optional<SealMarker> SealMarker::parse(const QString& field)
{
    const QStringList parts = field.split(QLatin1Char(';'));
    if (parts.size() < 7 || parts.size() > 8 || (parts[0] != kPrefix1 && parts[0] != kPrefix2))
        return std::nullopt;
    SealMarker m;
    m.version = parts[0] == kPrefix1 ? 1 : 2;
    bool opsOk = false;
    bool memOk = false;
    m.protection = parts[1];
    m.sealedFor = parts[2];
    m.salt = QByteArray::fromBase64(parts[3].toLatin1());
    m.opslimit = parts[4].toULongLong(&opsOk);
    m.memlimit = parts[5].toULongLong(&memOk);
    m.check = QByteArray::fromBase64(parts[6].toLatin1());
    m.top = parts.size() == 8 && parts[7] == QLatin1String("top");
    // An eighth part other than "top" is refused. Salt and check are not judged here: a salt of
    // the wrong size fails in derive, and a damaged check in Unlock's openBytes.
    if (m.protection.isEmpty() || m.sealedFor.isEmpty() || !opsOk || !memOk ||
        (parts.size() == 8 && !m.top))
        return std::nullopt;
    return m;
}

// The counterpart of parse, with the parts in the same order. Protection and sealedFor must hold
// no semicolon, or parse would split them.
QString SealMarker::text() const
{
    QStringList parts{version == 1 ? kPrefix1 : kPrefix2,
                      protection,
                      sealedFor,
                      QString::fromLatin1(salt.toBase64()),
                      QString::number(opslimit),
                      QString::number(memlimit),
                      QString::fromLatin1(check.toBase64())};
    if (top)
        parts << QStringLiteral("top");
    return parts.join(QLatin1Char(';'));
}

// Looks at the prefix only, so a marker that parse refuses still counts as sealed and its note is
// withheld instead of being taken for plain text.
bool IsSealed(const QString& userFields)
{
    return userFields.startsWith(kPrefix);
}

bool IsSealed(QByteArrayView userFieldsUtf8)
{
    // Asked for every row a search reads: the prefix is made once.
    static const QByteArray prefix = kPrefix.toLatin1();
    return userFieldsUtf8.startsWith(prefix);
}

// Lets the database do the prefix test of IsSealed for the whole table. nullopt means the read
// failed; an empty set means that no record is sealed.
std::optional<QSet<QString>> SealedKeys(shell::Session& session)
{
    store::Statement read(session.store.NotesDB,
                          QStringLiteral("SELECT NodeKeyValue FROM ") +
                              store::quoteIdentifier(store::NotesTable()) +
                              QStringLiteral(" WHERE substr(NodeUserFields, 1, ?) = ?"));
    if (!read.isValid())
        return std::nullopt;
    // The length is bound from kPrefix, here 16 characters, so the two parameters stay in step if
    // the prefix changes.
    read.bind(1, static_cast<long long>(kPrefix.size()));
    read.bind(2, kPrefix);
    QSet<QString> keys;
    store::Statement::Step step;
    while ((step = read.step()) == store::Statement::Step::Row)
        keys.insert(read.text(0));
    // A set cut short by an error is not returned, since the keys missing from it would pass for
    // unsealed records.
    if (step != store::Statement::Step::Done)
        return std::nullopt;
    return keys;
}

namespace {

// The read of one record's NodeUserFields by its key (?1).
store::Statement userFieldsRead(shell::Session& session)
{
    return store::Statement(session.store.NotesDB,
                            QStringLiteral("SELECT NodeUserFields FROM ") +
                                store::quoteIdentifier(store::NotesTable()) +
                                QStringLiteral(" WHERE NodeKeyValue = ?1"),
                            store::Statement::Caching::Cached);
}

} // namespace

// An empty result can mean an empty field, no record, a failed read or no open database. Code that
// must tell a failure apart uses RecordIsSealed.
QString UserFieldsOf(shell::Session& session, const QString& key)
{
    if (!session.store.DBIsOpen)
        return QString();
    store::Statement read = userFieldsRead(session);
    read.bind(1, key);
    return read.isValid() && read.step() == store::Statement::Step::Row ? read.text(0) : QString();
}

// A missing record is false, as there is nothing sealed; nullopt is kept for a closed database or
// a failed read, where the answer is unknown.
std::optional<bool> RecordIsSealed(shell::Session& session, const QString& key)
{
    if (!session.store.DBIsOpen)
        return std::nullopt;
    store::Statement read = userFieldsRead(session);
    read.bind(1, key);
    if (!read.isValid())
        return std::nullopt;
    switch (read.step()) {
    case store::Statement::Step::Row:
        return IsSealed(read.text(0));
    case store::Statement::Step::Done:
        return false;
    default:
        return std::nullopt;
    }
}

// Clears the whole capacity, not just the length, because characters of an earlier, longer text
// may lie past the end. The isDetached test must come before data(), which on a shared string
// would make a private copy and wipe only that.
void WipeText(QString& text)
{
    // Static data (a literal) is read-only and holds no secret; a shared buffer is not ours.
    if (text.isDetached() && text.capacity() > 0)
        sodium_memzero(text.data(), size_t(text.capacity()) * sizeof(QChar));
    text.clear();
}

void WipeText(QByteArray& bytes)
{
    if (bytes.isDetached() && bytes.capacity() > 0)
        sodium_memzero(bytes.data(), size_t(bytes.capacity()));
    bytes.clear();
}

// sodium_malloc gives guarded memory and may return null, so a key has to be tested with valid()
// before its bytes are used, as derive does. The bytes mean nothing until derive has filled them.
ProtectionKey::ProtectionKey()
{
    if (ready())
        data = static_cast<unsigned char*>(sodium_malloc(kKeyBytes));
}

ProtectionKey::~ProtectionKey()
{
    if (data) {
        sodium_memzero(data, kKeyBytes);
        sodium_free(data);
    }
}

// The map owns the key: the pointer is good until forget, forgetAll or a keep for the same
// protection. Null means that the protection is not unlocked.
const ProtectionKey* UnlockedProtections::key(const QString& protection) const
{
    const auto found = keys.find(protection);
    return found == keys.end() ? nullptr : found->second.get();
}

// A key already held for this protection is destroyed here, and pointers that key() gave out for
// it end with it.
void UnlockedProtections::keep(const QString& protection, std::unique_ptr<ProtectionKey> key)
{
    keys[protection] = std::move(key);
}

void UnlockedProtections::forget(const QString& protection)
{
    keys.erase(protection); // the key's memory is wiped as it goes
}

void UnlockedProtections::forgetAll()
{
    keys.clear();
}

// Makes the marker of a protection's top record together with its key. The key goes to the caller
// and is not put into session.Unlocked; *key is set only on success.
std::optional<SealMarker> NewProtection(const QString& passphrase, const QString& recordKey,
                                        std::unique_ptr<ProtectionKey>* key)
{
    if (!ready())
        return std::nullopt;
    SealMarker m;
    unsigned char id[16];
    randombytes_buf(id, sizeof id);
    // 16 random bytes become 32 hex digits, which hold no semicolon. The name is independent of
    // the passphrase, so two protections with the same passphrase stay distinct.
    m.protection = QString::fromLatin1(QByteArray(reinterpret_cast<char*>(id), 16).toHex());
    m.sealedFor = recordKey;
    m.salt.resize(crypto_pwhash_SALTBYTES);
    randombytes_buf(m.salt.data(), size_t(m.salt.size()));
    // Moderate limits: unlocking takes a fraction of a second.
    m.opslimit = crypto_pwhash_OPSLIMIT_INTERACTIVE;
    // The limits are written into the marker and read back from it, so other values here would
    // affect new protections only. They must stay within the range derive accepts.
    m.memlimit = crypto_pwhash_MEMLIMIT_INTERACTIVE;
    m.top = true;
    auto made = std::make_unique<ProtectionKey>();
    if (!derive(passphrase, m, *made))
        return std::nullopt;
    // Only the protection is bound to the check value, not the record. MarkerFor can therefore
    // copy it unchanged, and Unlock works from the marker of any record of the protection.
    m.check = sealBytes(kCheckText, *made, m.protection.toUtf8());
    *key = std::move(made);
    return m;
}

// Failed means that no key could be derived, for instance for a marker with limits out of range;
// WrongPassphrase means that the derived key does not open the check value. In both cases
// session.Unlocked is left as it was.
UnlockResult Unlock(shell::Session& session, const SealMarker& marker, const QString& passphrase)
{
    auto key = std::make_unique<ProtectionKey>();
    if (!derive(passphrase, marker, *key))
        return UnlockResult::Failed;
    const std::optional<QByteArray> check =
        openBytes(marker.check, *key, marker.protection.toUtf8());
    if (!check || *check != kCheckText)
        return UnlockResult::WrongPassphrase;
    session.Unlocked.keep(marker.protection, std::move(key));
    return UnlockResult::Unlocked;
}

// Salt, limits and check are carried over, so one key serves all records of the protection. The
// result has form 2 even when the given marker has form 1. Text sealed under the old marker does
// not open with the new one and has to be sealed again.
SealMarker MarkerFor(const SealMarker& protection, const QString& recordKey, bool top)
{
    SealMarker m = protection;
    m.version = 2;
    m.sealedFor = recordKey;
    m.top = top;
    return m;
}

// A form 2 marker made for record 17 and found on record 18 gives false, and the note there is not
// opened.
bool SealedHere(const SealMarker& marker, const QString& recordKey)
{
    return marker.version == 1 || marker.sealedFor == recordKey;
}

// The marker must be the one stored with the record, since OpenText needs the same associated
// data. Even an empty text gives a result that is not empty.
QString SealText(const QString& text, const ProtectionKey& key, const SealMarker& marker)
{
    return kSealedText +
           QString::fromLatin1(sealBytes(text.toUtf8(), key, associatedData(marker)).toBase64());
}

std::optional<QString> OpenText(const QString& sealed, const ProtectionKey& key,
                                const SealMarker& marker)
{
    if (!sealed.startsWith(kSealedText))
        return std::nullopt;
    const std::optional<QByteArray> plain =
        openBytes(QByteArray::fromBase64(sealed.mid(kSealedText.size()).toLatin1()), key,
                  associatedData(marker));
    if (!plain)
        return std::nullopt;
    return QString::fromUtf8(*plain);
}

// Returns the key already unlocked, or else tries the session's PassphraseToTry, once per
// protection. Null means locked. The call can therefore be slow and can add to session.Unlocked.
const ProtectionKey* KeyOf(shell::Session& session, const SealMarker& marker)
{
    if (const ProtectionKey* key = session.Unlocked.key(marker.protection))
        return key;
    // A protection already tried is not tried again, so a passphrase that does not fit costs one
    // derivation for the protection, not one for each of its notes.
    if (session.PassphraseToTry.isEmpty() || session.PassphraseTried.contains(marker.protection))
        return nullptr;
    // Each try derives a key (about a second): a file crafted with many protections must not
    // keep a command busy for hours.
    if (session.PassphraseTried.size() >= kMostProtectionsTried) {
        if (session.PassphraseTried.size() == kMostProtectionsTried) {
            // The empty entry raises the size above the limit, so the equality holds only once and
            // the message is not repeated. It cannot be taken for a protection, because parse
            // refuses an empty one.
            session.PassphraseTried.insert(QString()); // told once
            session.messages.plain(QStringLiteral("The notes here are protected with more than "
                                                  "%1 different passphrases; the passphrase is "
                                                  "tried on the first %1 only.")
                                       .arg(kMostProtectionsTried));
        }
        return nullptr;
    }
    session.PassphraseTried.insert(marker.protection);
    // The outcome need not be examined: after a failure the lookup below finds no key and returns
    // null.
    Unlock(session, marker, session.PassphraseToTry);
    return session.Unlocked.key(marker.protection);
}

namespace {

// An empty field of a sealed record is an empty note (a branch added while locked).
std::optional<QString> openField(const QString& field, const ProtectionKey& key,
                                 const SealMarker& marker)
{
    return field.isEmpty() ? std::optional<QString>(QString()) : OpenText(field, key, marker);
}

} // namespace

// An unsealed record's text comes back as it is. nullopt covers a damaged marker, a moved record,
// a missing key and altered text alike; ViewNote tells these apart.
std::optional<QString> ReadablePlain(shell::Session& session, const QString& userFields,
                                     const QString& plain, const QString& recordKey)
{
    if (!IsSealed(userFields))
        return plain;
    const std::optional<SealMarker> marker = SealMarker::parse(userFields);
    if (marker && !SealedHere(*marker, recordKey))
        return std::nullopt;
    const ProtectionKey* key = marker ? KeyOf(session, *marker) : nullptr;
    return key ? openField(plain, *key, *marker) : std::nullopt;
}

NoteView ViewNote(shell::Session& session, const QString& userFields, const QString& plain,
                  const QString& rich, const QString& recordKey)
{
    NoteView view;
    if (!IsSealed(userFields)) {
        view.plain = plain;
        view.rich = rich;
        return view;
    }
    view.marker = SealMarker::parse(userFields);
    // Tested before KeyOf, so a damaged or moved note is reported as Tampered even while locked,
    // and no passphrase is tried for it.
    if (!view.marker || !SealedHere(*view.marker, recordKey)) {
        view.state = NoteView::State::Tampered;
        return view;
    }
    const ProtectionKey* key = KeyOf(session, *view.marker);
    if (!key) {
        view.state = NoteView::State::Locked;
        return view;
    }
    const std::optional<QString> openPlain = openField(plain, *key, *view.marker);
    const std::optional<QString> openRich = openField(rich, *key, *view.marker);
    // Both texts must open before either is shown; if just one fails, the view stays without text
    // and is Tampered.
    if (!openPlain || !openRich) {
        view.state = NoteView::State::Tampered;
        return view;
    }
    view.state = NoteView::State::Unlocked;
    view.plain = *openPlain;
    view.rich = *openRich;
    return view;
}

QString SealedNoteNotice(bool tampered)
{
    if (tampered)
        return QStringLiteral(
            "<p><img src=\"qrc:/images/AlertQuestion.png\" width=\"32\" height=\"32\"></p><p><b>"
            "This protected note cannot be "
            "opened.</b> It was changed in the file, or moved onto another record, since it was "
            "sealed. It is not shown, and it is never saved over.</p>");
    return QStringLiteral(
        "<p><img src=\"qrc:/images/Key.png\" width=\"32\" height=\"32\"></p><p><b>This branch "
        "is protected.</b> Its "
        "note is sealed in the file. Unlock it with Tree &#8250; Unlock Protected Branch "
        "(Ctrl+Shift+U) and the passphrase.</p>");
}

QString ExportablePlain(shell::Session& session, const QString& userFields, const QString& plain,
                        const QString& recordKey)
{
    // The record's marker decides, not how the text looks: text that does not look sealed in a
    // record marked sealed was put there by something else and is never written out.
    return ReadablePlain(session, userFields, plain, recordKey).value_or(ProtectedPlaceholder());
}

// Makes the record fields about to be written for key join the protection of its parent: note
// texts are sealed in place and the marker is added. False, with the fields untouched, when there
// is text to seal but no key for it.
bool ProtectAsParent(shell::Session& session, const QString& key,
                     QList<std::pair<QString, QString>>* fields)
{
    const outline::Node* node = session.outline.item(key);
    if (!node || !node->parent())
        return true;
    const std::optional<SealMarker> parent =
        SealMarker::parse(UserFieldsOf(session, node->parent()->key()));
    if (!parent)
        return true;
    // Made before sealing because it is part of the associated data; the same marker has to be
    // stored with the record below.
    const SealMarker marker = MarkerFor(*parent, key, false);
    const bool hasNote = std::any_of(fields->cbegin(), fields->cend(), [](const auto& field) {
        return (field.first == store::Field::NodeDocumentAttributes ||
                field.first == store::Field::NodeDocumentKeywords) &&
               !field.second.isEmpty();
    });
    // The key is needed only when there is text to seal. A branch with an empty note can be added
    // under a locked parent: it gets the marker, and openField later reads its empty fields as an
    // empty note.
    if (hasNote) {
        const ProtectionKey* sealKey = KeyOf(session, marker);
        if (!sealKey)
            return false;
        for (auto& field : *fields)
            if ((field.first == store::Field::NodeDocumentAttributes ||
                 field.first == store::Field::NodeDocumentKeywords) &&
                !field.second.isEmpty())
                field.second = SealText(field.second, *sealKey, marker);
    }
    fields->append({store::Field::NodeUserFields, marker.text()});
    return true;
}

namespace {

void tellProtection(shell::Session& session, const QString& text)
{
    session.messages.inform(QStringLiteral("Password"), QStringLiteral("Protected Branches"), text);
}

} // namespace

// The return value says whether the command may go on, *protect whether the notes are to be
// sealed. Yes gives true with *protect set, No gives true without it, and any other answer gives
// false.
bool AskToJoinProtection(shell::Session& session, const QString& title, bool sealed,
                         const QString& parentKey, bool* protect)
{
    *protect = false;
    // A branch that is sealed already brings its own protection along, so there is nothing to ask.
    if (!session.store.DBIsOpen || sealed)
        return true;
    const QString parentFields = UserFieldsOf(session, parentKey);
    const outline::Node* parent = session.outline.item(parentKey);
    if (!IsSealed(parentFields) || !parent)
        return true;
    const std::optional<SealMarker> marker = SealMarker::parse(parentFields);
    if (!marker) {
        tellProtection(session, QStringLiteral("The protection of '") + parent->text() +
                                    QStringLiteral("' is damaged in the file; nothing goes into "
                                                   "it."));
        return false;
    }
    session.messages.ShowMessage(
        true, true, true, false, QStringLiteral("Password"), QStringLiteral("Protected Branches"),
        (title.isEmpty()
             ? QStringLiteral("The branch being imported goes")
             : QStringLiteral("'") + title + QStringLiteral("' is not protected, and it goes")) +
            QStringLiteral(" into the protected branch '") + parent->text() +
            QStringLiteral("'.\n\nProtect its notes with the passphrase of '") + parent->text() +
            QStringLiteral("' too?\n(No: they stay unprotected there.)"));
    const QString answer = session.messages.MessageAnswer;
    if (answer == QLatin1String("No"))
        return true;
    if (answer != QLatin1String("Yes"))
        return false;
    // The passphrase is asked for only when KeyOf finds no key. *protect is set after this block,
    // so it is true only once the key is at hand.
    if (!KeyOf(session, *marker)) {
        QString passphrase = session.messages.dialogs().askPassphrase(
            {QStringLiteral("Unlock Protected Branch"),
             QStringLiteral("The passphrase of '") + parent->text() +
                 QStringLiteral("' (it unlocks the branches protected with it for this "
                                "session):"),
             false});
        if (passphrase.isEmpty()) {
            tellProtection(session,
                           QStringLiteral("No passphrase was given; nothing was changed."));
            return false;
        }
        const UnlockResult unlocked = Unlock(session, *marker, passphrase);
        // Wiped before the outcome is looked at, so that the early return below cannot skip it.
        WipeText(passphrase);
        if (unlocked != UnlockResult::Unlocked) {
            tellProtection(session, QStringLiteral("That is not the passphrase of '") +
                                        parent->text() + QStringLiteral("'. Nothing was changed."));
            return false;
        }
    }
    *protect = true;
    return true;
}

bool LockedNotesMayGoOut(shell::Session& session)
{
    if (!session.currentNode || !session.store.DBIsOpen)
        return true;
    // The branch's own records only: a small branch of a large outline is read by key.
    return LockedNotesMayGoOut(session, outline::BuildBranchList(session, session.currentNode).keys,
                               QStringLiteral("of this branch"));
}

// Asks the user only when at least one of the records is locked; otherwise the answer is true
// without a question. what goes into the message after the count, as in "3 protected note(s) of
// this branch are locked".
bool LockedNotesMayGoOut(shell::Session& session, const QStringList& keys, const QString& what)
{
    if (!session.store.DBIsOpen || keys.isEmpty())
        return true;
    const RecordFields records = ReadRecordFields(session, keys, {store::Field::NodeUserFields});
    int locked = 0;
    for (const QStringList& values : records.byKey) {
        if (!IsSealed(values[0]))
            continue;
        const std::optional<SealMarker> marker = SealMarker::parse(values[0]);
        // A marker that cannot be parsed counts as locked. KeyOf may unlock a protection with the
        // session's passphrase on the way, and its notes are then not counted.
        locked += !marker || !KeyOf(session, *marker) ? 1 : 0;
    }
    return locked == 0 ||
           session.messages.ask(
               QStringLiteral("Password"), QStringLiteral("Exporting Protected Notes"),
               QStringLiteral("%1 protected note(s) %2 are locked: the export "
                              "writes \"[protected]\" in their place. To export their text, "
                              "answer No and unlock them first (Tree › Unlock Protected Branch, "
                              "Ctrl+Shift+U).\n\nExport with \"[protected]\" in their place?")
                   .arg(locked)
                   .arg(what));
}

} // namespace quillmar::content
