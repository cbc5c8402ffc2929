// generate: a large database of varied branches, for benchmarks and tests.

#include "CliSession.h"
#include "Commands.h"
#include "Verb.h"

#include "database/Seeding.h"
#include "model/Keys.h"
#include "session/TreeWriter.h"
#include "store/Locations.h"
#include "store/RecordDate.h"
#include "store/SqliteEngine.h"

#include <QFile>
#include <QFileInfo>
#include <QTextStream>
#include <random>

namespace quillmar::cli {

namespace {

class GenerateVerb : public Verb
{
public:
    QString name() const override { return QStringLiteral("generate"); }
    QString usage() const override
    {
        return QStringLiteral("FILE --branches N [--fanout F] [--note-bytes B] [--seed S]");
    }
    QString summary() const override
    {
        return QStringLiteral("a new database of N varied branches, for benchmarks and tests");
    }
    QList<Option> options() const override
    {
        return {{QStringLiteral("branches"), QStringLiteral("N"),
                 QStringLiteral("how many branches (1 to 5000000)"), true},
                {QStringLiteral("fanout"), QStringLiteral("F"),
                 QStringLiteral("at most this many branches below one (default 10)")},
                {QStringLiteral("note-bytes"), QStringLiteral("B"),
                 QStringLiteral("the size of each note (default 200)")},
                {QStringLiteral("seed"), QStringLiteral("S"),
                 QStringLiteral("the random seed (default 1)")}};
    }
    int run(Args& a) override;
};

} // namespace

using namespace quillmar::store;

namespace {

// The order matters: words are picked by index, so adding, removing or moving one changes what a
// given seed produces.
const char* const kWords[] = {
    "garden",  "river",   "letter", "budget", "Monday",  "harvest", "recipe", "journey",
    "meeting", "orchard", "sketch", "winter", "Lantern", "harbour", "ledger", "violin",
    "copper",  "meadow",  "signal", "Falcon", "thunder", "pebble",  "canvas", "quarry",
    "saffron", "timber",  "Velvet", "almond", "beacon",  "cinder",  "dahlia", "ember"};
// Derived from the array, at present 32, so the range of picks follows when the list is edited.
constexpr int kWordCount = int(sizeof(kWords) / sizeof(kWords[0]));

QString words(std::mt19937_64& rng, int count)
{
    // Both bounds are inclusive, hence the - 1. The standard does not fix this distribution's
    // algorithm, so the same seed may give other words with another standard library.
    std::uniform_int_distribution<int> pick(0, kWordCount - 1);
    QString text;
    for (int i = 0; i < count; ++i) {
        if (i)
            text += QLatin1Char(' ');
        text += QString::fromLatin1(kWords[pick(rng)]);
    }
    return text;
}

// Adds six-word groups until the text is long enough, then cuts it, possibly in the middle of a
// word. The words are plain ASCII, so characters and UTF-8 bytes count the same. A size of 0 gives
// an empty note and draws nothing from rng.
QString noteOf(std::mt19937_64& rng, int bytes)
{
    QString text;
    while (text.size() < bytes)
        text += words(rng, 6) + QStringLiteral(". ");
    text.truncate(bytes);
    return text;
}

} // namespace

int GenerateVerb::run(Args& a)
{
    long long branches = 0, fanout = 10, noteBytes = 200, seed = 1;
    // --branches is checked unconditionally; the others are parsed only when given, so that their
    // defaults stand. The first value out of range stops the chain and supplies the error text.
    if (!a.number(QStringLiteral("--branches"), 1, 5000000, &branches) ||
        (a.has(QStringLiteral("--fanout")) &&
         !a.number(QStringLiteral("--fanout"), 1, 100000, &fanout)) ||
        (a.has(QStringLiteral("--note-bytes")) &&
         !a.number(QStringLiteral("--note-bytes"), 0, 1000000, &noteBytes)) ||
        (a.has(QStringLiteral("--seed")) &&
         !a.number(QStringLiteral("--seed"), 0, LLONG_MAX, &seed)))
        return cli::usageError(a.errorText());
    const QString path = a.positional.constFirst();
    if (store::NotesDatabaseExists(path)) {
        QTextStream(stderr) << "The file already exists: " << path << '\n';
        return 1;
    }

    CliSession cli;
    // Keys are drawn from cli.random and texts from rng, both started from the seed, so extra
    // draws inside newkey do not shift the words. It is replaced before the session is first used.
    // The product below may wrap for large seeds, which is well defined for unsigned numbers.
    cli.random = shell::SeededRandom(std::uint64_t(seed));
    shell::Session& s = *cli.session;
    std::mt19937_64 rng(std::uint64_t(seed) * 7919u + 1);
    // Made under a temporary name and renamed when complete: a run that is stopped never
    // leaves a half-made database under the name asked for.
    const QString part = path + QStringLiteral(".part");
    RemoveSqliteFile(part); // what a run stopped before left
    if (!database::SeedNewDatabase(s, part, QStringLiteral("Generated outline"), true))
        return 1;

    outline::Outline& tree = s.outline;
    // Index 0 is the node the new database starts with, and it counts as one of the N: with
    // --branches 1 the loop below does not run at all.
    std::vector<outline::Node*> nodes{tree.item(1)};
    nodes.reserve(size_t(branches));
    // Taken once, so the inserted records share one creation and modification stamp. It follows
    // the clock, so two runs with the same seed still differ here.
    const QString now = RecordDate::format(RecordDate::wholeSecond(s.clock.now()));

    // One transaction for the bulk of new records: this is a generator, not a user command.
    Database& db = s.store.NotesDB;
    Transaction transaction(db);
    Statement insert(
        db,
        QStringLiteral(
            "INSERT INTO DocumentsTreeNodes (NodeKeyValue, NodeType, NodeTitle, "
            "NodeDocumentDescription, "
            "NodeDocumentURL, NodeDocumentAttributes, NodeDocumentKeywords, NodeCreateDateTime, "
            "NodeLastModDateTime, NodeLockedDateTime, NodeExclusivePassword, NodeModifyPassword, "
            "NodeReadPassword, NodeUpdatePassword) VALUES (?, 'Branch', ?, '', '', ?, ?, ?, ?, ?, "
            "'', '', '', '')"));
    outline::BulkLoad bulk(tree);
    for (long long i = 1; i < branches; ++i) {
        // Fills the tree level by level. With a fanout of 10, branches 1 to 10 go below nodes[0],
        // 11 to 20 below nodes[1] and so on. The index is always smaller than i, so the parent
        // already exists.
        outline::Node* parent = nodes[size_t((i - 1) / fanout)];
        outline::AddResult added;
        QString key;
        do { // a drawn key may be taken already: draw again
            key = QStringLiteral("K") + editing::newkey(cli.random);
            // A repeated attempt draws new title words as well as a new key. The number at the end
            // keeps titles distinct even when the words repeat.
            added = tree.add(parent->key(), outline::Relationship::Child, key,
                             words(rng, 2) + QLatin1Char(' ') + QString::number(i));
        } while (!added.node);
        nodes.push_back(added.node);
        if (i % 5 == 0)
            tree.setSorted(added.node, true); // every fifth parent sorts its children
        const QString note = noteOf(rng, int(noteBytes));
        // The numbers follow the question marks in the INSERT, so the column list, the VALUES and
        // these calls must change together.
        insert.bind(1, key);
        // Taken from the node instead of being composed again, so that the record and the outline
        // carry the same title.
        insert.bind(2, added.node->text());
        insert.bind(3, note);
        insert.bind(4, QStringLiteral("<p>") + note.toHtmlEscaped() + QStringLiteral("</p>"));
        insert.bind(5, now);
        insert.bind(6, now);
        insert.bind(7, RecordDate::zeroText());
        if (!insert.run()) {
            QTextStream(stderr) << "Failed to write a branch: " << db.errorText() << '\n';
            return 1;
        }
        // Makes the prepared statement ready to run again with the next branch's values.
        insert.reset();
    }
    bulk.end();
    // The node records are committed before the structure that refers to them is stored further
    // down.
    if (!transaction.commit()) {
        QTextStream(stderr) << "Failed to write the branches: " << db.errorText() << '\n';
        return 1;
    }
    s.UserSelectableImages = false;
    s.TreeChangeCount = 1;
    if (!outline::StoreTreeInDB(s))
        return 1;
    // The database is closed before the rename, so that the file is no longer in use when it
    // changes its name.
    s.store.CloseDatabase();
    // QFile::rename does not overwrite, so a file that has appeared under the target name since
    // the check at the start is kept and this run fails instead.
    if (!QFile::rename(part, path)) {
        QTextStream(stderr) << "The database could not be written as " << path << '\n';
        QFile::remove(part);
        return 1;
    }
    return 0;
}

void AddGenerateVerbs(VerbList& verbs)
{
    verbs.push_back(std::make_unique<GenerateVerb>());
}

} // namespace quillmar::cli
