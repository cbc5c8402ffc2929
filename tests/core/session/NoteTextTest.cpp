/*
 * Checks how a note travels between the editor and the node records as the selection moves.
 * NodeClick saves the note of the branch being left and then loads the next one; CheckEdits and
 * SaveEdits are also called directly. The session flags EditsPending, NoteLoaded and OutlineBusy
 * decide whether a save writes the text, so the tests set them by hand. What was stored is read
 * back through a separate record set.
 */
#include "session/NoteText.h"
#include "session/Selection.h"
#include "store/Schema.h"
#include "support/SessionFixture.h"

#include <gtest/gtest.h>

using namespace quillmar;
using namespace quillmar::store;

namespace {

// Two branches directly under the root, with fixed keys and empty notes.
struct NoteFixture : test::SeededFixture
{
    outline::Node* a = nullptr;
    outline::Node* b = nullptr;

    void SetUp() override
    {
        seedDatabase();
        a = test::addBranch(s, s.outline.item(1)->key(), QStringLiteral("K20000000"),
                            QStringLiteral("A"));
        b = test::addBranch(s, s.outline.item(1)->key(), QStringLiteral("K30000000"),
                            QStringLiteral("B"));
        // Messages raised during set-up would otherwise count in the tests that expect none.
        parts.dialogs.clear();
    }
    QString field(const QString& key, const QString& name)
    {
        // A record set of its own leaves the session's NodeRS where it stands. An absent value
        // reads as "<null>", so a comparison with QString() passes for a stored empty text and
        // fails for an absent one.
        RecordSet rs;
        rs.open(s.store.NotesDB, NotesTable(), {{Field::NodeKeyValue, key}});
        return rs.value(name).value_or(QStringLiteral("<null>"));
    }
    void type(const QString& text)
    {
        parts.editor.setPlainText(text);
        // Set last, so the flag is true on return whatever setPlainText does to it.
        s.EditsPending = true; // the editor's change notice
    }
};

} // namespace

TEST_F(NoteFixture, LeavingABranchSavesItsNoteBeforeTheNextLoads)
{
    ASSERT_TRUE(editing::NodeClick(s, a));
    type(QStringLiteral("Apples & \"pears\""));
    ASSERT_TRUE(editing::NodeClick(s, b));
    EXPECT_EQ(field(QStringLiteral("K20000000"), Field::NodeDocumentAttributes),
              QStringLiteral("Apples & \"pears\""));
    // The other field holds the plain text as typed; this one holds the marked-up form, in which a
    // quote is written as &quot;.
    EXPECT_TRUE(field(QStringLiteral("K20000000"), Field::NodeDocumentKeywords)
                    .contains(QStringLiteral("&quot;pears&quot;")));
    EXPECT_EQ(field(QStringLiteral("K20000000"), Field::NodeUpdatePassword), QString());
    EXPECT_EQ(field(QStringLiteral("K30000000"), Field::NodeDocumentAttributes), QString());
    EXPECT_FALSE(s.EditsPending);
    EXPECT_EQ(parts.editor.plainText(), QString()); // B's note is empty
    EXPECT_EQ(parts.editor.documentTitle(), QStringLiteral("B"));

    // Back to A: its rich text comes back.
    ASSERT_TRUE(editing::NodeClick(s, a));
    EXPECT_EQ(parts.editor.plainText(), QStringLiteral("Apples & \"pears\""));
    EXPECT_TRUE(parts.dialogs.allTexts().isEmpty());
}

TEST_F(NoteFixture, LeavingWithoutTypingWritesNothing)
{
    ASSERT_TRUE(editing::NodeClick(s, a));
    const QString stamp = field(QStringLiteral("K20000000"), Field::NodeLastModDateTime);
    // With the clock a minute on, a write on leaving A would show as a changed stamp.
    parts.clock.advanceSeconds(60);
    ASSERT_TRUE(editing::NodeClick(s, b));
    EXPECT_EQ(field(QStringLiteral("K20000000"), Field::NodeLastModDateTime), stamp);
}

TEST_F(NoteFixture, ASaveBeforeAnyBranchWasLoadedNeverWritesAnEmptyNote)
{
    // A note written earlier by another copy.
    s.store.FindNodeRecord(QStringLiteral("K20000000"));
    s.store.NodeRS.edit();
    s.store.NodeRS.setValue(Field::NodeDocumentAttributes, QStringLiteral("precious"));
    s.store.NodeRS.setValue(Field::NodeUpdatePassword, QStringLiteral("someone's mark"));
    ASSERT_TRUE(s.store.NodeRS.update());
    // Pending edits with no note loaded mean that the editor's text is not A's note. CheckEdits
    // still succeeds and clears both the mark and the pending flag, but leaves the stored text
    // alone.
    s.NoteLoaded = false;
    s.currentNode = a;
    s.EditsPending = true;
    EXPECT_TRUE(content::CheckEdits(s));
    EXPECT_EQ(field(QStringLiteral("K20000000"), Field::NodeDocumentAttributes),
              QStringLiteral("precious"));
    EXPECT_EQ(field(QStringLiteral("K20000000"), Field::NodeUpdatePassword), QString());
    EXPECT_FALSE(s.EditsPending);
}

TEST_F(NoteFixture, BusyOutlineAndMissingRecords)
{
    ASSERT_TRUE(editing::NodeClick(s, a));
    type(QStringLiteral("typed while busy"));
    s.OutlineBusy = true;
    content::SaveEdits(s);
    // The busy outline held the save back, so A's note is still the empty one.
    EXPECT_EQ(field(QStringLiteral("K20000000"), Field::NodeDocumentAttributes), QString());
    s.OutlineBusy = false;

    // A branch whose record is gone: the readers say so, the save writes nothing.
    s.store.FindNodeRecord(QStringLiteral("K30000000"));
    s.store.NodeRS.deleteCurrent();
    EXPECT_EQ(content::GetNodeTextValue(s, b), content::NotFoundText());
    EXPECT_EQ(content::GetNodeTitleValue(s, b), content::NotFoundText());
    // value(0) gives an empty string when no message came, so the check fails instead of reading
    // past the end of the list.
    EXPECT_EQ(parts.dialogs.plainMessages.value(0),
              QStringLiteral("Critical Failure trying to unlock record ... B ... Record for key: "
                             "K30000000 ... not found!"));
    // A marker text: the click that fails below must not load anything over it.
    parts.editor.setPlainText(QStringLiteral("kept in the editor"));
    EXPECT_FALSE(editing::NodeClick(s, b));
    EXPECT_EQ(parts.editor.plainText(), QStringLiteral("kept in the editor"));

    s.store.CloseDatabase();
    // With the database closed the reader gives an empty text and not the "not found" one.
    EXPECT_EQ(content::GetNodeTextValue(s, a), QString());
}

TEST_F(NoteFixture, ANoteWhoseRecordAnotherCopyDeletedIsWrittenAnew)
{
    ASSERT_TRUE(editing::NodeClick(s, a));
    type(QStringLiteral("still mine"));
    ASSERT_TRUE(s.store.FindNodeRecord(QStringLiteral("K20000000")));
    ASSERT_TRUE(s.store.NodeRS.deleteCurrent());
    // CheckEdits finds no record for the key and adds one, filling in the title as well as the
    // note.
    EXPECT_TRUE(content::CheckEdits(s));
    EXPECT_EQ(field(QStringLiteral("K20000000"), Field::NodeDocumentAttributes),
              QStringLiteral("still mine"));
    EXPECT_EQ(field(QStringLiteral("K20000000"), Field::NodeTitle), QStringLiteral("A"));
    EXPECT_TRUE(parts.dialogs.allTexts().isEmpty()); // no conflict question for a lost record
}
