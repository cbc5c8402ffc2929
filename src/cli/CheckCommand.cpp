// check: a read-only report on a notes database's soundness.

#include "Commands.h"
#include "Verb.h"

#include "model/TreeText.h"
#include "store/LinkIndex.h"
#include "store/Locations.h"
#include "store/NotesStore.h"
#include "store/RecordDate.h"
#include "store/RecordSet.h"
#include "store/Schema.h"

#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QTextStream>

namespace quillmar::cli {

namespace {

// Works on store::Database directly, without a CliSession or a password option. No outline is
// loaded for it, so the records can still be examined when the structure text does not parse.
class CheckVerb : public Verb
{
public:
    QString name() const override { return QStringLiteral("check"); }
    QString usage() const override { return QStringLiteral("FILE"); }
    QString summary() const override
    {
        return QStringLiteral(
            "read-only soundness report: 0 sound, 1 problems found, 2 unreadable");
    }
    QList<Option> options() const override { return {}; }
    int run(Args& a) override;
};

} // namespace

using namespace quillmar::store;

namespace {

// Collects findings so that one run can tell several of them. An empty list at the end is what
// makes the file count as sound.
struct Report
{
    QStringList problems;
    void add(const QString& text) { problems << text; }
};

// Leaves rs standing on the record so that the caller can read its fields. False covers both a
// failed open and a key without a row. The callers reuse one rs, so a value needed later must be
// copied out before the next call.
bool readRecord(Database& db, const QString& key, RecordSet& rs)
{
    return rs.open(db, NotesTable(), {{Field::NodeKeyValue, key}}) && rs.recordCount() > 0;
}

// Parses a structure text; lists the keys it holds in order with their parents.
bool parseTree(const QString& text, QList<outline::TreeEntry>* entries, QString* why)
{
    // Entries read before a damaged spot stay in the list even though the result is false. If the
    // damage follows 40 good entries, the caller's later checks still run on those 40.
    outline::TreeText::Reader reader(text);
    outline::TreeEntry e;
    for (;;) {
        switch (reader.next(e)) {
        // A text that ends properly but holds no entry is a failure too, so success guarantees at
        // least one entry.
        case outline::TreeText::Reader::Result::End:
            if (entries->isEmpty()) {
                *why = QStringLiteral("it is empty");
                return false;
            }
            return true;
        case outline::TreeText::Reader::Result::Damaged:
            *why = QStringLiteral("damaged at character %1 of %2")
                       .arg(reader.consumed())
                       .arg(text.size());
            return false;
        case outline::TreeText::Reader::Result::Entry:
            // The break leaves only the switch; the loop goes on until End or Damaged. The entry
            // is copied into the list because e is filled again by the next call.
            entries->append(e);
            break;
        }
    }
}

bool wellFormedKey(const QString& key)
{
    // K or R, then eight or nine digits without a leading zero. The pattern limits the length, so
    // the conversion below cannot overflow, and the range then narrows it: K11111111 passes,
    // K11111110 is too small and K111111111 too large, though both match the pattern.
    static const QRegularExpression form(QStringLiteral("^[KR]([1-9][0-9]{7,8})$"));
    const auto m = form.match(key);
    if (!m.hasMatch())
        return false;
    const long long n = m.captured(1).toLongLong();
    return n >= 11111111 && n <= 111111110;
}

} // namespace

int CheckVerb::run(Args& a)
{
    // FILE must be present: constFirst() on an empty list is undefined, so the caller has to have
    // checked the positional arguments.
    const QString path = a.positional.constFirst();
    QTextStream out(stdout);
    QTextStream err(stderr);

    Database db;
    QString error;
    // Opened for writing when the file may be written, so that a journal left by a copy that
    // died in the middle of a write is rolled back first; check itself writes nothing.
    if (!NotesDatabaseExists(path) || !OpenNotesFile(db, path, &error)) {
        // The error text is empty when the file test failed, because OpenNotesFile was then not
        // called; the message then ends without a colon and a reason.
        err << "Cannot read " << path << " as a notes database"
            << (error.isEmpty() ? QString() : QStringLiteral(": ") + error) << '\n';
        return 2;
    }
    Report report;
    // SQLite's own check of every page first: the records below mean nothing on a damaged file.
    {
        // A check that could not be completed counts as damage as well: its error text joins the
        // list, so a failed check cannot pass for a clean one.
        QStringList damage;
        if (!db.integrityProblems(&damage))
            damage << db.errorText();
        if (!damage.isEmpty()) {
            out << "The database is damaged (the engine's integrity check):\n";
            for (const QString& line : std::as_const(damage))
                out << "  " << line << '\n';
            return 1;
        }
    }
    // Structure and records are read inside one read transaction: writers working meanwhile
    // are seen entirely or not at all.
    if (!db.beginSnapshot()) {
        err << "Cannot read " << path << ": " << db.errorText() << '\n';
        return 1;
    }
    // The first read takes the snapshot (BEGIN alone is deferred).
    {
        Statement first(db, QStringLiteral("SELECT COUNT(*) FROM DocumentsTreeNodes"));
        // The count itself is not used. The step matters for taking the snapshot and for showing
        // early whether the table can be read at all.
        if (first.step() == Statement::Step::Error) {
            err << "Cannot read " << path << ": " << db.errorText() << '\n';
            return 1;
        }
    }
    RecordSet rs;
    if (!readRecord(db, SpecialKey::DocsTreeDevelopment, rs))
        report.add(QStringLiteral("The record ~DocsTreeDevelopment~ is missing."));

    // The structure text and its backup.
    QList<outline::TreeEntry> entries;
    // Both stay empty when ~DocsTree is missing. A filled ~DocsTreeBAK is then also reported as
    // holding a different structure, so one missing record can produce several lines.
    QString treeText, treeStamp;
    if (!readRecord(db, SpecialKey::DocsTree, rs)) {
        report.add(QStringLiteral("The record ~DocsTree is missing."));
    } else {
        treeText = rs.text(Field::NodeDocumentDescription);
        treeStamp = rs.text(Field::NodeLastModDateTime);
        QString why;
        if (!parseTree(treeText, &entries, &why))
            report.add(QStringLiteral("The structure text in ~DocsTree cannot be read: ") + why +
                       QLatin1Char('.'));
    }
    // The backup is compared only when it exists; its absence is not reported as a problem.
    if (readRecord(db, SpecialKey::DocsTreeBAK, rs)) {
        QList<outline::TreeEntry> backup;
        QString why;
        if (!parseTree(rs.text(Field::NodeDocumentDescription), &backup, &why))
            report.add(QStringLiteral("The structure text in ~DocsTreeBAK cannot be read: ") + why +
                       QLatin1Char('.'));
        // The position kept in "~DocsTree"'s title changes without a store: texts only.
        if (rs.text(Field::NodeDocumentDescription) != treeText)
            report.add(
                QStringLiteral("~DocsTreeBAK does not hold the same structure as ~DocsTree."));
        if (rs.text(Field::NodeLastModDateTime) != treeStamp)
            report.add(QStringLiteral("~DocsTreeBAK and ~DocsTree carry different stamps."));
    }
    if (!readRecord(db, SpecialKey::DocsTreeLocking, rs)) {
        report.add(QStringLiteral("The record ~DocsTreeLocking is missing."));
    } else {
        // These two stamps are compared as values with a small tolerance, unlike the backup's
        // stamp above, which must match as text. When the stamp of ~DocsTree does not parse, the
        // comparison is skipped.
        const auto stored = RecordDate::parse(rs.text(Field::NodeLastModDateTime));
        const auto tree = RecordDate::parse(treeStamp);
        if (!stored)
            report.add(QStringLiteral("The stored tree stamp in ~DocsTreeLocking is not a date."));
        else if (tree && std::abs(*stored - *tree) > 1e-10)
            report.add(QStringLiteral(
                "The stamp in ~DocsTreeLocking differs from the stamp of ~DocsTree."));
        // Only the form of the lock field is tested, not whether the lock is held, so a database
        // in use is not reported for that.
        if (!RecordDate::parse(rs.text(Field::NodeLockedDateTime)))
            report.add(QStringLiteral("The lock in ~DocsTreeLocking is not a number."));
    }

    // Branches against node records.
    QSet<QString> inOutline;
    // inOutline holds the keys of the entries already passed, so the parent test relies on parents
    // standing before their children in the list.
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const auto& e = entries[i];
        if (inOutline.contains(e.key)) {
            report.add(
                QStringLiteral("The key %1 appears twice in the structure text.").arg(e.key));
            // The repeated entry gets no further checks; the first one with this key has already
            // had them.
            continue;
        }
        // The first entry is exempt because nothing stands before it that could be its parent.
        if (i > 0 && !inOutline.contains(e.parentKey))
            report.add(
                QStringLiteral("The branch %1 (%2) hangs under %3, which is not in the outline.")
                    .arg(e.key, e.title, e.parentKey));
        inOutline.insert(e.key);
        // The first entry is the root ("R" key); a former root may stand below it (recovered).
        if (!wellFormedKey(e.key) || (i == 0 && !e.key.startsWith(QLatin1Char('R'))) ||
            (i > 0 && e.parentKey == QLatin1String("Root")))
            report.add(QStringLiteral("The key %1 is not a well-formed branch key.").arg(e.key));
    }
    QSet<QString> withRecord;
    Statement rows(
        db,
        QStringLiteral("SELECT NodeKeyValue, NodeType, NodeCreateDateTime, NodeLastModDateTime, "
                       "NodeLockedDateTime FROM DocumentsTreeNodes"));
    // Declared outside the loop so that, once it ends, a read error can be told from the normal
    // end of the rows.
    Statement::Step rowStep;
    while ((rowStep = rows.step()) == Statement::Step::Row) {
        const QString key = rows.text(0);
        const QString type = rows.text(1);
        // Columns 2 to 4 are the three date columns of the SELECT above, so its column order must
        // not change alone. A null date is accepted. The test stands before the filters below, so
        // control and favorites rows are covered too.
        for (int c = 2; c <= 4; ++c) {
            if (!rows.isNull(c) && !RecordDate::parse(rows.text(c)))
                report.add(QStringLiteral("The record %1 has a malformed date in %2.")
                               .arg(key, rows.columnName(c)));
        }
        if (key.startsWith(QLatin1Char('~')) || type == QLatin1String("Control"))
            continue;
        // Either the type or the first letter of the key is enough. A row with key K11111111 and a
        // spoilt type is still matched against the outline instead of being passed over as some
        // other list's row.
        const bool nodeRecord = type == QLatin1String("Root") || type == QLatin1String("Branch") ||
                                type == QLatin1String("Note") || key.startsWith(QLatin1Char('K')) ||
                                key.startsWith(QLatin1Char('R'));
        if (!nodeRecord)
            continue; // favorites rows and other lists
        if (withRecord.contains(key))
            report.add(QStringLiteral("More than one node record has the key %1.").arg(key));
        withRecord.insert(key);
        if (!inOutline.contains(key))
            report.add(QStringLiteral("The node record %1 is used by no branch.").arg(key));
    }
    // Stopping here matters: after a partial pass, branches whose rows were not reached would be
    // reported as having no record.
    if (rowStep == Statement::Step::Error) {
        err << "Cannot read the records of " << path << ": " << db.errorText() << '\n';
        return 1;
    }
    // Links to branches that are gone: told, but no fault of the file's.
    std::vector<LinkRow> broken;
    // Read before the commit, so the links belong to the same snapshot as the structure and the
    // records.
    const bool linksRead = ReadBrokenLinks(db, &broken);
    db.commit();
    // Maps keys to titles for the link report below, which falls back to the bare key when a
    // branch has no title here.
    QHash<QString, QString> titles;
    for (const auto& e : std::as_const(entries)) {
        titles.insert(e.key, e.title);
        if (!withRecord.contains(e.key))
            report.add(
                QStringLiteral("The branch %1 (%2) has no node record.").arg(e.key, e.title));
    }

    // Shared by the sound and the unsound ending. It prints but does not touch the report, so
    // broken links leave the exit code as it is.
    const auto tellBroken = [&] {
        if (!linksRead)
            out << "The links between branches could not be read: " << db.errorText() << '\n';
        if (broken.empty())
            return;
        out << broken.size() << " broken link(s), to branches no longer in the outline:\n";
        for (const LinkRow& link : broken)
            out << "  the note of " << titles.value(link.from, link.from) << " (" << link.from
                << ") links to " << link.to << ": \"" << link.context << "\"\n";
    };
    // The count is at least 1 here, because a missing or empty structure text has already put a
    // problem into the report.
    if (report.problems.isEmpty()) {
        out << "Sound: " << entries.size() << " branches.\n";
        tellBroken();
        return 0;
    }
    for (const QString& p : std::as_const(report.problems))
        out << p << '\n';
    tellBroken();
    return 1;
}

void AddCheckVerbs(VerbList& verbs)
{
    verbs.push_back(std::make_unique<CheckVerb>());
}

} // namespace quillmar::cli
