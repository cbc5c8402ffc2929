/*
 * Builds the small outline that the transfer tests start from and gives them short ways to reach
 * it. Branches are named by their path of titles joined with " ~ ", and at() turns such a path
 * into a node for the other helpers. SetUp seeds the root, supplies keys, adds the branches and
 * fills one record. It clears the dialogs last, so that tests count just the messages they cause.
 */
#pragma once
// The transfer tests' database: Home > Ideas > (Sub 1, Sub 2), Plans.

#include "branches/Branches.h"
#include "session/Selection.h"
#include "store/Database.h"
#include "store/Schema.h"
#include "support/SessionFixture.h"

#include <gtest/gtest.h>

namespace quillmar::test {

// Home > Ideas > (Sub 1, Sub 2), Plans; Sub 1 carries every record field a transfer carries.
struct TransferFixture : test::SeededFixture
{
    void SetUp() override
    {
        seedDatabase(QStringLiteral("Home"), false);
        // Comes before the adds, since each new branch draws its key from these values.
        useManyKeys(parts);
        add(QStringLiteral("Home"), QStringLiteral("Ideas"));
        add(QStringLiteral("Home ~ Ideas"), QStringLiteral("Sub 1"));
        add(QStringLiteral("Home ~ Ideas"), QStringLiteral("Sub 2"));
        add(QStringLiteral("Home"), QStringLiteral("Plans"));
        ASSERT_TRUE(s.store.WriteNodeFields(key(QStringLiteral("Home ~ Ideas ~ Sub 1")),
                                            {{store::Field::NodeDocumentDescription, "plan.doc"},
                                             {store::Field::NodeDocumentURL, "/docs/"},
                                             {store::Field::NodeDocumentAttributes, "hello\nworld"},
                                             {store::Field::NodeDocumentKeywords, "<p>hello</p>"},
                                             {store::Field::NodeReadPassword, "secret"}}));
        parts.dialogs.clear();
    }
    // Distinct keys for many branches; another computer draws from another range.
    static void useManyKeys(test::SessionParts& p, int range = 0)
    {
        // Range 0 gives 0.00005 to 0.49995 and range 1 gives 0.50005 to 0.99995, so two sessions
        // with different ranges draw from values that never meet.
        p.random.values.clear();
        for (int i = 1; i < 10000; ++i)
            p.random.values.push_back((range * 10000 + i) / 20000.0);
    }
    outline::Node* at(const QString& path) { return s.outline.itemByFullPath(path); }
    // An unknown path gives an empty string, not a crash; tests that depend on the key check for
    // that.
    QString key(const QString& path) { return at(path) ? at(path)->key() : QString(); }
    void select(const QString& path) { editing::NodeClick(s, at(path)); }
    // Adds relative to parent, which it leaves selected first; option 0 puts the branch inside it.
    // A failed ASSERT ends this helper, not the test.
    void add(const QString& parent, const QString& title, int option = 0)
    {
        select(parent);
        ASSERT_TRUE(branches::AddBranch(s, {title, option}).done()) << title.toStdString();
    }
    // Moves NodeRS to the record. The marker text tells a missing record from an empty field.
    QString field(const QString& recordKey, const QString& name)
    {
        return s.store.FindNodeRecord(recordKey) ? s.store.NodeRS.text(name)
                                                 : QStringLiteral("<no record>");
    }
    // The path must exist, as the node is used without a check.
    QStringList children(const QString& path)
    {
        QStringList t;
        for (const auto* c : at(path)->childList())
            t << c->text();
        return t;
    }
    // Counts the rows in the database file, not the nodes in memory, so leftovers of a failed load
    // show. Gives -1 when the count cannot be read.
    int records()
    {
        store::Statement count(s.store.NotesDB,
                               QStringLiteral("SELECT COUNT(*) FROM DocumentsTreeNodes"));
        return count.step() == store::Statement::Step::Row ? int(count.integer(0)) : -1;
    }
};

} // namespace quillmar::test
