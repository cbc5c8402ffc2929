// Every changing quillmar-cli verb against every access level of a protected database and
// against a read-only file: allowed exactly from its level up, and a refusal changes nothing.

#include "support/CliRunner.h"
#include "support/TempDir.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>
#include <unistd.h>

using quillmar::test::cli;
using quillmar::test::CliRun;
using quillmar::test::TempDir;

namespace {

// Digest of the file's content alone: a change of permissions or times does not show in it.
QByteArray hashOf(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// Returns the path of the new file. The file closes as f goes out of scope, so the text is written
// out before a child process is handed the path.
QString writeFile(const TempDir& dir, const QString& name, const QByteArray& text)
{
    QFile f(dir.file(name));
    f.open(QIODevice::WriteOnly);
    f.write(text);
    return f.fileName();
}

// Levels as the program numbers them; ReadOnlyFile stands for an unprotected file nobody may
// write.
enum Level { Reader = 1, Contributor = 2, Author = 3, Owner = 4, ReadOnlyFile = 9 };

// One row of the table below: a command line to try and the level it needs. A verb may have
// several rows, as favorites does for adding and removing.
struct Verb
{
    const char* name;
    QStringList args; // after the database
    int needs;        // the least level that may run it
};

} // namespace

// Runs 14 command lines at 5 levels, each on a fresh copy of a prepared database, and compares the
// exit code with the table. The preparation must leave something for each verb to act on, since an
// allowed run has to end with 0.
TEST(AccessCli, EveryChangingVerbKeepsItsLevelOnEveryLevel)
{
    TempDir dir;
    const QString base = dir.file(QStringLiteral("base.xrd"));
    const QString R = QStringLiteral("Home");
    ASSERT_EQ(cli({"create", base, "--title", R}).code, 0);
    for (const char* title : {"Apples", "Pears"})
        ASSERT_EQ(cli({"add", base, "--at", R, "--title", title}).code, 0);
    // The word crisp is what the replace row searches for, and Pears below is the favorite that
    // the --remove row takes out.
    ASSERT_EQ(cli({"note", base, "--at", "Home ~ Apples", "--set-text", "crisp apples"}).code, 0);
    ASSERT_EQ(cli({"favorites", base, "--add", "Home ~ Pears"}).code, 0);
    const QString xrt = dir.file(QStringLiteral("apples.xrt"));
    ASSERT_EQ(cli({"export", base, "--at", "Home ~ Apples", "--to", xrt}).code, 0);
    const QString opml = writeFile(dir, QStringLiteral("o.opml"),
                                   "<?xml version=\"1.0\"?><opml version=\"2.0\"><head/><body>"
                                   "<outline text=\"Plums\"/></body></opml>");

    // Copied before protect changes base in place: the read-only runs need a file that asks for no
    // password, so that the refusal comes from the file itself.
    const QString unprotected = dir.file(QStringLiteral("plain.xrd"));
    ASSERT_TRUE(QFile::copy(base, unprotected));
    const std::map<int, QString> passwords = {
        {Owner, writeFile(dir, QStringLiteral("owner"), "owner pass")},
        {Author, writeFile(dir, QStringLiteral("author"), "author pass")},
        {Contributor, writeFile(dir, QStringLiteral("contributor"), "contributor pass")},
        {Reader, writeFile(dir, QStringLiteral("reader"), "reader pass")}};
    ASSERT_EQ(cli({"protect", base, "--owner-file", passwords.at(Owner), "--author-file",
                   passwords.at(Author), "--contributor-file", passwords.at(Contributor),
                   "--reader-file", passwords.at(Reader)})
                  .code,
              0);

    // Rows name branches from the preparation above, and every row starts from that same state, so
    // a delete or rename cannot spoil the next row.
    const QList<Verb> verbs = {
        {"add", {"--at", R, "--title", "Figs"}, Author},
        {"rename", {"--at", "Home ~ Apples", "--title", "Quinces"}, Author},
        {"delete", {"--at", "Home ~ Apples"}, Author},
        {"move", {"--at", "Home ~ Apples", "--to", "Home ~ Pears"}, Author},
        {"copy", {"--at", "Home ~ Apples", "--to", "Home ~ Pears"}, Author},
        {"sort", {"--at", R, "--off"}, Author},
        {"link", {"--at", "Home ~ Apples", "--location", dir.path()}, Author},
        {"favorites", {"--add", "Home ~ Apples"}, Author},
        {"favorites", {"--remove", "Home ~ Pears"}, Author},
        {"import", {"--at", R, "--from", xrt}, Author},
        {"import-opml", {"--at", R, "--from", opml}, Author},
        {"note", {"--at", "Home ~ Apples", "--set-text", "soft"}, Contributor},
        {"replace", {"--for", "crisp", "--find", "crisp", "--with", "soft"}, Owner},
        {"compact", {}, Owner},
    };
    // Permission bits do not hold back root, so as root the file is made immutable with chattr
    // instead.
    const bool root = geteuid() == 0;
    for (const int level :
         {int(Owner), int(Author), int(Contributor), int(Reader), int(ReadOnlyFile)}) {
        for (const Verb& verb : verbs) {
            // The same name serves every run. QFile::copy does not overwrite, so the last copy has
            // to go first.
            const QString db = dir.file(QStringLiteral("try.xrd"));
            QFile::remove(db);
            ASSERT_TRUE(QFile::copy(level == ReadOnlyFile ? unprotected : base, db));
            QStringList args{QString::fromLatin1(verb.name), db};
            args << verb.args;
            if (level != ReadOnlyFile)
                args << QStringLiteral("--password-file") << passwords.at(level);
            else if (root)
                ASSERT_EQ(QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), db}),
                          0);
            else
                QFile::setPermissions(db, QFileDevice::ReadOwner);
            const QByteArray before = hashOf(db);
            const CliRun run = cli(args);
            // Levels compare as numbers: a Contributor (2) may run note, which needs 2, but not
            // add, which needs 3. ReadOnlyFile is 9 and would pass every comparison, so it is
            // ruled out by name.
            const bool allowed = level != ReadOnlyFile && level >= verb.needs;
            const std::string what =
                args.join(QLatin1Char(' ')).toStdString() + " at level " + std::to_string(level);
            EXPECT_EQ(run.code, allowed ? 0 : 1) << what << "\n" << run.err.toStdString();
            if (!allowed) {
                EXPECT_EQ(hashOf(db), before) << what;
                // A refusal must also give its reason. Either text is accepted, whether the level
                // or the file stood in the way.
                EXPECT_TRUE(run.err.contains(QStringLiteral("Your Access Level Prohibits")) ||
                            run.err.contains(QStringLiteral("This database is read-only")))
                    << what << "\n"
                    << run.err.toStdString();
            }
            // An immutable file cannot be deleted, so the flag is cleared before the next round
            // removes the copy.
            if (level == ReadOnlyFile && root)
                QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), db});
        }
    }
}

// A file nobody may write is read, searched and exported, as its message says: every export
// works and leaves the file as it was.
TEST(AccessCli, AReadOnlyFileIsExportedInEveryFormat)
{
    TempDir dir;
    const QString db = dir.file(QStringLiteral("fixed.xrd"));
    ASSERT_EQ(cli({"create", db, "--title", "Home"}).code, 0);
    ASSERT_EQ(cli({"add", db, "--at", "Home", "--title", "Apples"}).code, 0);
    ASSERT_EQ(cli({"note", db, "--at", "Home ~ Apples", "--set-text", "crisp apples"}).code, 0);
    // The branch and its note are stored before the file is locked, since those steps write to it.
    const bool root = geteuid() == 0;
    if (root)
        ASSERT_EQ(QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), db}), 0);
    else
        QFile::setPermissions(db, QFileDevice::ReadOwner);
    const QByteArray before = hashOf(db);
    const std::pair<const char*, const char*> exports[] = {
        {"export", "out.xrt"},         {"export-cedrilla", "out.xtt"}, {"export-opml", "out.opml"},
        {"export-markdown", "out.md"}, {"export-html", "out.html"},    {"export-text", "out.txt"}};
    for (const auto& [verb, name] : exports) {
        const QString out = dir.file(QString::fromLatin1(name));
        const CliRun run = cli({verb, db, "--at", "Home ~ Apples", "--to", out});
        EXPECT_EQ(run.code, 0) << verb << ": " << run.err.toStdString();
        EXPECT_TRUE(QFileInfo(out).size() > 0) << verb;
    }
    // One comparison after the loop covers all six exports.
    EXPECT_EQ(hashOf(db), before);
    if (root)
        QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), db});
}
