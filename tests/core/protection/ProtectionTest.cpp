// Protected branches: their notes sealed in the file and everywhere the program writes them,
// readable only with the passphrase, and every other road respecting that.

#include "protection/Protection.h"
#include "core/transfer/TransferFixture.h"
#include "search/Search.h"
#include "search/SearchResults.h"
#include "session/NoteText.h"
#include "session/Trash.h"
#include "transfer/OutlineExchange.h"
#include "transfer/TextExport.h"
#include "transfer/Transfer.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <gtest/gtest.h>

using namespace quillmar;
using test::TransferFixture;

namespace {

const QString kPassphrase = QStringLiteral("correct horse battery");

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct ProtectionFixture : TransferFixture
{
    void SetUp() override
    {
        TransferFixture::SetUp();
        setNote(QStringLiteral("Home ~ Ideas"), QStringLiteral("zebrafish recipe"));
        setNote(QStringLiteral("Home ~ Ideas ~ Sub 1"), QStringLiteral("aardvark password"));
        setNote(QStringLiteral("Home ~ Plans"), QStringLiteral("plain plans"));
    }
    void setNote(const QString& at, const QString& text)
    {
        select(at);
        ASSERT_TRUE(content::SaveNoteText(s, text).done());
    }
    // The words appear nowhere in the file (records, free pages, anything).
    void expectSealedIn(const QString& file,
                        std::initializer_list<const char*> words = {"zebrafish", "aardvark"})
    {
        const QByteArray bytes = readAll(file);
        ASSERT_FALSE(bytes.isEmpty()) << file.toStdString();
        for (const char* word : words)
            EXPECT_FALSE(bytes.contains(word)) << word << " in " << file.toStdString();
    }
    QString lastMessage()
    {
        return parts.dialogs.messages.isEmpty() ? QString()
                                                : parts.dialogs.messages.back().request.message;
    }
    bool found(const QString& criteria)
    {
        select(QStringLiteral("Home"));
        const bool any = search::SearchDatabase(s, {criteria, false, false}).done();
        if (s.ContentsHoldHits)
            search::ClearSearchResults(s);
        return any;
    }
};

} // namespace

TEST_F(ProtectionFixture, NotesAreSealedInTheFileAndReadOnlyWithThePassphrase)
{
    select(QStringLiteral("Home ~ Ideas"));
    EXPECT_FALSE(protection::ProtectBranch(s, QStringLiteral("short")).done());
    ASSERT_TRUE(protection::ProtectBranch(s, kPassphrase).done());
    expectSealedIn(path); // no page keeps the former text either
    protection::LockAll(s);

    // Locked: titles load, notes do not show, nothing is written over them.
    select(QStringLiteral("Home ~ Ideas ~ Sub 1"));
    EXPECT_TRUE(s.NoteSealed);
    EXPECT_FALSE(s.editor.plainText().contains(QStringLiteral("aardvark")));
    EXPECT_FALSE(content::SaveNoteText(s, QStringLiteral("overwritten")).done());
    EXPECT_FALSE(found(QStringLiteral("aardvark")));
    EXPECT_TRUE(found(QStringLiteral("Sub 1"))); // titles stay searchable
    EXPECT_TRUE(found(QStringLiteral("plain plans")));

    // A wrong passphrase changes nothing; the right one opens every note of the branch.
    select(QStringLiteral("Home ~ Ideas ~ Sub 1"));
    EXPECT_FALSE(protection::UnlockBranch(s, QStringLiteral("wrong horse battery")).done());
    EXPECT_TRUE(lastMessage().contains(QStringLiteral("not the passphrase")));
    EXPECT_TRUE(s.NoteSealed);
    ASSERT_TRUE(protection::UnlockBranch(s, kPassphrase).done());
    EXPECT_FALSE(s.NoteSealed);
    EXPECT_EQ(s.editor.plainText(), QStringLiteral("aardvark password"));
    EXPECT_TRUE(found(QStringLiteral("zebrafish")));

    // Saved while unlocked: sealed again. A branch added inside is protected too.
    setNote(QStringLiteral("Home ~ Ideas ~ Sub 1"), QStringLiteral("aardvark password two"));
    add(QStringLiteral("Home ~ Ideas"), QStringLiteral("Later"));
    setNote(QStringLiteral("Home ~ Ideas ~ Later"), QStringLiteral("zebrafish later"));
    EXPECT_TRUE(content::IsSealed(
        field(key(QStringLiteral("Home ~ Ideas ~ Later")), store::Field::NodeUserFields)));
    expectSealedIn(path);

    // Locked again: exports write "[protected]", global replace leaves the notes alone.
    protection::LockAll(s);
    select(QStringLiteral("Home"));
    const QString text = dir.file(QStringLiteral("home.txt"));
    ASSERT_TRUE(transfer::ExportBranchText(s, text).done());
    expectSealedIn(text);
    EXPECT_TRUE(readAll(text).contains("[protected]"));
    // In the window an export first says that locked notes go out as "[protected]".
    parts.dialogs.clear();
    parts.dialogs.queueAnswer(QStringLiteral("Yes")); // "Are You Sure?"
    parts.dialogs.queueAnswer(QStringLiteral("No"));  // unlock first instead
    transfer::ExportBranchTextCommand(s);
    EXPECT_TRUE(lastMessage().contains(QStringLiteral("protected note(s) of this branch are "
                                                      "locked")))
        << lastMessage().toStdString();
    EXPECT_TRUE(parts.dialogs.fileChoices.isEmpty()); // no file was asked for
    const QString opml = dir.file(QStringLiteral("home.opml"));
    ASSERT_TRUE(transfer::ExportBranchAs(s, transfer::OutlineFormat::Opml, opml).done());
    expectSealedIn(opml);
    EXPECT_TRUE(readAll(opml).contains("[protected]"));
    const QString before =
        field(key(QStringLiteral("Home ~ Ideas")), store::Field::NodeDocumentKeywords);
    select(QStringLiteral("Home"));
    ASSERT_TRUE(search::SearchDatabase(s, {QStringLiteral("Ideas;Plans"), false, false}).done());
    ASSERT_TRUE(s.ContentsHoldHits);
    ASSERT_TRUE(search::GlobalReplace(s, QStringLiteral("a"), QStringLiteral("b")).done());
    search::ClearSearchResults(s);
    EXPECT_EQ(field(key(QStringLiteral("Home ~ Ideas")), store::Field::NodeDocumentKeywords),
              before);
    EXPECT_TRUE(lastMessage().contains(QStringLiteral("protected note(s) were left as they are")))
        << lastMessage().toStdString();
}

TEST_F(ProtectionFixture, TransferFilesTheTrashAndCopiesKeepNotesSealed)
{
    select(QStringLiteral("Home ~ Ideas"));
    ASSERT_TRUE(protection::ProtectBranch(s, kPassphrase).done());
    protection::LockAll(s);
    // Out as a transfer file and back in under new keys: still protected, same passphrase. A
    // note opens only in the record it was sealed for, so the import asks for the passphrase
    // and seals the notes again for their new records; without it nothing comes in.
    select(QStringLiteral("Home ~ Ideas"));
    const QString xrt = dir.file(QStringLiteral("ideas.xrt"));
    ASSERT_TRUE(transfer::ExportBranch(s, xrt).done());
    expectSealedIn(xrt);
    select(QStringLiteral("Home ~ Plans"));
    const int branches = s.outline.count();
    EXPECT_FALSE(transfer::ImportBranch(s, xrt, 0).done()); // no passphrase given
    EXPECT_TRUE(s.messages.LastShown.contains(QStringLiteral("locked")))
        << s.messages.LastShown.toStdString();
    EXPECT_EQ(s.outline.count(), branches);
    parts.dialogs.passphrases.push_back(kPassphrase);
    ASSERT_TRUE(transfer::ImportBranch(s, xrt, 0).done());
    protection::LockAll(s);
    const QString copy = QStringLiteral("Home ~ Plans ~ Ideas ~ Sub 1");
    ASSERT_NE(at(copy), nullptr);
    EXPECT_NE(key(copy), key(QStringLiteral("Home ~ Ideas ~ Sub 1")));
    select(copy);
    EXPECT_TRUE(s.NoteSealed);
    ASSERT_TRUE(protection::UnlockBranch(s, kPassphrase).done());
    EXPECT_EQ(s.editor.plainText(), QStringLiteral("aardvark password"));
    // Deleted: the trash keeps it sealed, and it comes back protected.
    protection::LockAll(s);
    select(QStringLiteral("Home ~ Ideas ~ Sub 1"));
    ASSERT_TRUE(branches::DeleteBranch(s, false).done());
    QDirIterator trash(QString::fromLocal8Bit(qgetenv("QUILLMAR_DATA_DIR")), QDir::Files,
                       QDirIterator::Subdirectories);
    int trashFiles = 0;
    while (trash.hasNext()) {
        const QString file = trash.next();
        if (file.contains(QStringLiteral("Trash"))) {
            ++trashFiles;
            expectSealedIn(file);
        }
    }
    EXPECT_GT(trashFiles, 0);
    expectSealedIn(path);
}

TEST_F(ProtectionFixture, ATamperedOrMovedSealedNoteIsRefusedNeverShownOrSavedOver)
{
    select(QStringLiteral("Home ~ Ideas"));
    ASSERT_TRUE(protection::ProtectBranch(s, kPassphrase).done());
    const QString sub1 = key(QStringLiteral("Home ~ Ideas ~ Sub 1"));
    const QString sub2 = key(QStringLiteral("Home ~ Ideas ~ Sub 2"));
    // Sub 1's sealed note copied onto Sub 2's record, and one byte of Ideas' note changed.
    const QString sealedRich = field(sub1, store::Field::NodeDocumentKeywords);
    const QString sealedPlain = field(sub1, store::Field::NodeDocumentAttributes);
    ASSERT_TRUE(
        s.store.WriteNodeFields(sub2, {{store::Field::NodeDocumentKeywords, sealedRich},
                                       {store::Field::NodeDocumentAttributes, sealedPlain}}));
    QString ideas = field(key(QStringLiteral("Home ~ Ideas")), store::Field::NodeDocumentKeywords);
    ideas[ideas.size() - 6] =
        ideas[ideas.size() - 6] == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
    ASSERT_TRUE(s.store.WriteNodeFields(key(QStringLiteral("Home ~ Ideas")),
                                        {{store::Field::NodeDocumentKeywords, ideas}}));
    for (const QString& at :
         {QStringLiteral("Home ~ Ideas ~ Sub 2"), QStringLiteral("Home ~ Ideas")}) {
        SCOPED_TRACE(at.toStdString());
        select(at);
        EXPECT_TRUE(s.NoteSealed); // unlocked, and still not shown
        EXPECT_TRUE(s.editor.richText().contains(QStringLiteral("cannot be opened")));
        EXPECT_FALSE(content::SaveNoteText(s, QStringLiteral("over it")).done());
    }
    EXPECT_EQ(field(sub2, store::Field::NodeDocumentKeywords), sealedRich);
    // Removing the protection opens nothing then: every note stays as it is.
    select(QStringLiteral("Home ~ Ideas"));
    EXPECT_FALSE(protection::RemoveProtection(s, kPassphrase).done());
    EXPECT_TRUE(content::IsSealed(field(sub1, store::Field::NodeUserFields)));
}

TEST_F(ProtectionFixture, RemovingProtectionTakesThePassphraseAndRestoresPlainNotes)
{
    // secure_delete is as it was after each rewrite (on, as later saves in the session rely on;
    // Debian's SQLite has it on by default).
    const auto secureDelete = [&] {
        store::Statement read(s.store.NotesDB, QStringLiteral("PRAGMA secure_delete"));
        return read.step() == store::Statement::Step::Row ? read.text(0) : QString();
    };
    ASSERT_TRUE(s.store.NotesDB.exec(QStringLiteral("PRAGMA secure_delete = ON")));
    select(QStringLiteral("Home ~ Ideas ~ Sub 1"));
    ASSERT_TRUE(protection::ProtectBranch(s, kPassphrase).done());
    EXPECT_EQ(secureDelete(), QStringLiteral("1"));
    // Not on the branch inside, nor around the protected one.
    select(QStringLiteral("Home ~ Ideas"));
    EXPECT_FALSE(protection::ProtectBranch(s, kPassphrase).done());
    EXPECT_TRUE(lastMessage().contains(QStringLiteral("protected already")));
    select(QStringLiteral("Home ~ Ideas ~ Sub 1"));
    EXPECT_FALSE(protection::RemoveProtection(s, QStringLiteral("wrong horse battery")).done());
    EXPECT_TRUE(content::IsSealed(
        field(key(QStringLiteral("Home ~ Ideas ~ Sub 1")), store::Field::NodeUserFields)));
    ASSERT_TRUE(protection::RemoveProtection(s, kPassphrase).done());
    EXPECT_EQ(secureDelete(), QStringLiteral("1"));
    EXPECT_EQ(
        field(key(QStringLiteral("Home ~ Ideas ~ Sub 1")), store::Field::NodeDocumentAttributes),
        QStringLiteral("aardvark password"));
    EXPECT_FALSE(content::IsSealed(
        field(key(QStringLiteral("Home ~ Ideas ~ Sub 1")), store::Field::NodeUserFields)));
    EXPECT_FALSE(s.NoteSealed);
}

TEST_F(ProtectionFixture, EditsToANoteAnotherCopyProtectsMeanwhileAreSealedOrDroppedKnowingly)
{
    // This copy shows Plans and types; another copy protects Plans meanwhile.
    select(QStringLiteral("Home ~ Plans"));
    parts.editor.setPlainText(QStringLiteral("walrus plans"));
    s.EditsPending = true;
    {
        test::SessionParts other;
        ASSERT_TRUE(test::openAndLoad(*other.session, path));
        editing::NodeClick(*other.session,
                           other.session->outline.itemByFullPath(QStringLiteral("Home ~ Plans")));
        ASSERT_TRUE(protection::ProtectBranch(*other.session, kPassphrase).done());
    }
    // The save asks for the passphrase (a wrong one is asked again), then seals the text.
    parts.dialogs.passphrases = {QStringLiteral("wrong horse battery"), kPassphrase};
    ASSERT_TRUE(content::CheckEdits(s));
    EXPECT_EQ(parts.dialogs.passphraseRequests.size(), 2);
    expectSealedIn(path, {"walrus"});
    select(QStringLiteral("Home ~ Plans"));
    EXPECT_EQ(s.editor.plainText(), QStringLiteral("walrus plans"));
    // Without the passphrase the user chooses: No keeps the text in the editor, Yes drops it.
    protection::LockAll(s);
    s.NoteSealed = false; // as if shown before the other copy protected it
    parts.editor.setPlainText(QStringLiteral("aardvark again"));
    s.EditsPending = true;
    parts.dialogs.queueAnswer(QStringLiteral("No"));
    EXPECT_FALSE(content::CheckEdits(s));
    EXPECT_TRUE(s.EditsPending);
    parts.dialogs.queueAnswer(QStringLiteral("Yes"));
    EXPECT_TRUE(content::CheckEdits(s));
    EXPECT_FALSE(s.EditsPending);
    expectSealedIn(path, {"walrus", "again"});
}

// The searches the dialog offers again are kept in the file as plain text: one that ran while
// protected notes were unlocked is not kept, as its words may be what only they say.
TEST_F(ProtectionFixture, SearchesRunWhileUnlockedAreNotKeptInTheFile)
{
    select(QStringLiteral("Home ~ Ideas"));
    ASSERT_TRUE(protection::ProtectBranch(s, kPassphrase).done()); // unlocked for the session
    parts.dialogs.searchCriteria = QStringLiteral("zebrafish");
    search::SearchCommand(s, false);
    EXPECT_GT(s.HitCount, 0);
    search::ClearSearchResults(s);
    EXPECT_FALSE(s.store.GetZephiAccessListText().contains(QStringLiteral("zebrafish")));
    expectSealedIn(s.store.OpenDBPath, {"zebrafish"});

    protection::LockAll(s);
    parts.dialogs.searchCriteria = QStringLiteral("plans");
    search::SearchCommand(s, false);
    EXPECT_TRUE(s.store.GetZephiAccessListText().contains(QStringLiteral("plans")));
}

// A note is bound to the record it is in: moved onto another record together with its marker
// it is refused there. Notes sealed in the older marker form (bound to the record they were
// first sealed for, wherever they are) still open, and are renewed when next saved.
TEST_F(ProtectionFixture, ANoteMovedWithItsMarkerIsRefusedAndOlderMarkersStillOpen)
{
    select(QStringLiteral("Home ~ Ideas"));
    ASSERT_TRUE(protection::ProtectBranch(s, kPassphrase).done());
    const QString sub1 = key(QStringLiteral("Home ~ Ideas ~ Sub 1"));
    const QString sub2 = key(QStringLiteral("Home ~ Ideas ~ Sub 2"));
    const store::NotesStore::FieldValues moved = {
        {store::Field::NodeUserFields, field(sub1, store::Field::NodeUserFields)},
        {store::Field::NodeDocumentAttributes, field(sub1, store::Field::NodeDocumentAttributes)},
        {store::Field::NodeDocumentKeywords, field(sub1, store::Field::NodeDocumentKeywords)}};
    ASSERT_TRUE(s.store.WriteNodeFields(sub2, moved));
    select(QStringLiteral("Home ~ Ideas ~ Sub 2"));
    EXPECT_TRUE(s.NoteSealed); // unlocked, and still not shown
    EXPECT_FALSE(s.editor.plainText().contains(QStringLiteral("aardvark")));
    EXPECT_TRUE(s.editor.richText().contains(QStringLiteral("cannot be opened")));

    // The older form: sealed for Sub 1 in its marker, lying in Sub 2's record.
    const std::optional<content::SealMarker> marker =
        content::SealMarker::parse(field(sub1, store::Field::NodeUserFields));
    ASSERT_TRUE(marker);
    content::SealMarker older = *marker;
    older.version = 1;
    const content::ProtectionKey* unlocked = s.Unlocked.key(marker->protection);
    ASSERT_NE(unlocked, nullptr);
    ASSERT_TRUE(s.store.WriteNodeFields(
        sub2, {{store::Field::NodeUserFields, older.text()},
               {store::Field::NodeDocumentAttributes,
                content::SealText(QStringLiteral("older walrus"), *unlocked, older)},
               {store::Field::NodeDocumentKeywords,
                content::SealText(QStringLiteral("older walrus"), *unlocked, older)}}));
    EXPECT_TRUE(older.text().startsWith(QStringLiteral("quillmar-sealed/1;")));
    select(QStringLiteral("Home ~ Ideas ~ Sub 2"));
    EXPECT_FALSE(s.NoteSealed);
    EXPECT_EQ(s.editor.plainText(), QStringLiteral("older walrus"));
    ASSERT_TRUE(content::SaveNoteText(s, QStringLiteral("renewed walrus")).done());
    const std::optional<content::SealMarker> renewed =
        content::SealMarker::parse(field(sub2, store::Field::NodeUserFields));
    ASSERT_TRUE(renewed);
    EXPECT_EQ(renewed->version, 2);
    EXPECT_EQ(renewed->sealedFor, sub2);
    protection::LockAll(s);
    select(QStringLiteral("Home ~ Ideas ~ Sub 2"));
    EXPECT_TRUE(s.NoteSealed);
    ASSERT_TRUE(protection::UnlockBranch(s, kPassphrase).done());
    EXPECT_EQ(s.editor.plainText(), QStringLiteral("renewed walrus"));
}
