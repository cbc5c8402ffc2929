// quillmar-cli and several real processes on one file.

#include "store/Database.h"
#include "support/CliRunner.h"
#include "support/TempDir.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

using quillmar::test::TempDir;

using quillmar::test::binary;
using quillmar::test::cli;
using quillmar::test::CliRun;

// Follows one small database through create, tree, note and check, then repeats tree and check on
// a generated outline whose size is known.
TEST(Cli, CreateTreeNoteAndCheck)
{
    TempDir dir;
    const QString db = dir.file(QStringLiteral("notes.xrd"));
    // The apostrophe and the double quotes show that a title passes unchanged through the command
    // line, the store and the path given to --at.
    ASSERT_EQ(cli({"create", db, "--title", "Bob's \"Home\""}).code, 0);
    EXPECT_EQ(cli({"create", db, "--title", "again"}).code, 1); // never over an existing file

    CliRun tree = cli({"tree", db, "--keys"});
    ASSERT_EQ(tree.code, 0) << tree.err.toStdString();
    // With --keys a line holds the title, a tab and the key; the root's key starts with R, an
    // ordinary branch's with K.
    EXPECT_TRUE(tree.out.startsWith(QStringLiteral("Bob's \"Home\"\tR")));

    EXPECT_EQ(cli({"note", db, "--at", "Bob's \"Home\"", "--set-text", "line one\nline two"}).code,
              0);
    CliRun note = cli({"note", db, "--at", "Bob's \"Home\""});
    // The note was set without a final line break, so the last one here is added by the printing.
    EXPECT_EQ(note.out, QStringLiteral("line one\nline two\n"));
    EXPECT_EQ(cli({"note", db, "--at", "Nowhere"}).code, 1);

    CliRun check = cli({"check", db});
    EXPECT_EQ(check.code, 0) << check.out.toStdString();

    // Generated outlines print in pre-order, two spaces a level, and check out sound.
    const QString big = dir.file(QStringLiteral("big.xrd"));
    ASSERT_EQ(cli({"generate", big, "--branches", "300", "--fanout", "4", "--seed", "9"}).code, 0);
    tree = cli({"tree", big});
    const QStringList lines = tree.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // The root counts as one of the 300 branches, so the number of lines equals the number asked
    // for.
    ASSERT_EQ(lines.size(), 300);
    EXPECT_EQ(lines[0], QStringLiteral("Generated outline"));
    // Exactly two spaces: the second line is a child of the root, one level down.
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("  ")) &&
                !lines[1].startsWith(QStringLiteral("   ")));
    EXPECT_EQ(cli({"check", big}).code, 0);
}

// Tells the exit codes apart: 1 when a well-formed command fails, 2 when the command line itself
// is wrong. The check verb also gives 2 for a file it cannot take as a database, since its 1
// stands for problems found.
TEST(Cli, BadFilesAndUsage)
{
    TempDir dir;
    const QString junk = dir.file(QStringLiteral("junk.xrd"));
    QFile f(junk);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a database at all, just words\n");
    f.close();
    EXPECT_EQ(cli({"check", junk}).code, 2);
    CliRun tree = cli({"tree", junk});
    EXPECT_EQ(tree.code, 1);
    EXPECT_TRUE(tree.err.contains(QStringLiteral("DB Open Failure ... file is not a database")));
    EXPECT_EQ(cli({"tree", dir.file(QStringLiteral("missing.xrd"))}).code, 1);
    EXPECT_FALSE(QFile::exists(dir.file(QStringLiteral("missing.xrd")))); // not created
    // Bad usage: no FILE, a required option missing, an unknown option or command, options
    // that exclude each other.
    for (const QStringList& bad :
         {QStringList{"tree"}, QStringList{"add", "x.xrd", "--title", "T"},
          QStringList{"tree", "x.xrd", "--bogus"}, QStringList{"frobnicate"},
          QStringList{"add", "x.xrd", "--at", "A", "--title", "T", "--below", "--above"},
          QStringList{"sort", "x.xrd", "--at", "A"}})
        EXPECT_EQ(cli(bad).code, 2) << bad.join(' ').toStdString();
    // Each command describes itself.
    const CliRun help = cli({"add", "--help"});
    EXPECT_EQ(help.code, 0);
    // Required options stand bare in the usage line, while the pair that excludes each other
    // stands in brackets with a bar between.
    EXPECT_TRUE(help.out.startsWith(
        QStringLiteral("Usage: quillmar-cli add FILE --at PATH --title TITLE [--below|--above]")));
    EXPECT_TRUE(help.out.contains(QStringLiteral("--title <TITLE>")));
    // The command line is well formed here, so the 1000-character title is a failure (1) and not
    // bad usage (2).
    EXPECT_EQ(cli({"create", dir.file("x.xrd"), "--title", QString(1000, QLatin1Char('t'))}).code,
              1);
}

// Damages a sound file in three ways through the store's own classes and expects check to report
// each of them once.
TEST(Cli, CheckFindsProblems)
{
    TempDir dir;
    const QString db = dir.file(QStringLiteral("notes.xrd"));
    ASSERT_EQ(cli({"generate", db, "--branches", "20", "--seed", "1"}).code, 0);
    // Index 3 is the fourth line printed, a branch somewhere below the root; what follows its tab
    // is the key.
    const QString key =
        cli({"tree", db, "--keys"}).out.split(QLatin1Char('\n'))[3].section(QLatin1Char('\t'), 1);
    // Makes sure an ordinary branch was picked, since the root's key starts with R.
    ASSERT_TRUE(key.startsWith(QLatin1Char('K')));
    {
        // Damage the file behind the program's back: a branch loses its record, a record
        // that no branch uses appears, and a date is garbled.
        quillmar::store::Database raw;
        // The inner scope closes this connection before check opens the file in another process.
        ASSERT_TRUE(raw.open(db, quillmar::store::Database::Mode::ReadWrite));
        quillmar::store::Statement del(
            raw, QStringLiteral("DELETE FROM DocumentsTreeNodes WHERE NodeKeyValue = ?"));
        del.bind(1, key);
        ASSERT_TRUE(del.run());
        // This one record brings two of the three problems: no branch uses its key, and its date
        // cannot be read.
        ASSERT_TRUE(raw.exec(QStringLiteral(
            "INSERT INTO DocumentsTreeNodes (NodeKeyValue, NodeType, NodeCreateDateTime) "
            "VALUES ('K99999999', 'Branch', 'last Tuesday')")));
    }
    CliRun check = cli({"check", db});
    EXPECT_EQ(check.code, 1);
    const QStringList problems = check.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // One for the deleted record, one for the unused record and one for its date. The exact count
    // also shows that the damage sets off no further reports.
    EXPECT_EQ(problems.size(), 3) << check.out.toStdString();
    EXPECT_TRUE(check.out.contains(QStringLiteral("The branch %1 (").arg(key)));
    EXPECT_TRUE(
        check.out.contains(QStringLiteral("The node record K99999999 is used by no branch.")));
    EXPECT_TRUE(check.out.contains(
        QStringLiteral("The record K99999999 has a malformed date in NodeCreateDateTime.")));
}

// Four processes write to one database at the same time. Each must end well, and afterwards the
// outline must hold all four branches and pass check.
TEST(Cli, SeveralProcessesAddingAtOnceAllStore)
{
    TempDir dir;
    const QString db = dir.file(QStringLiteral("shared.xrd"));
    ASSERT_EQ(cli({"create", db, "--title", "Shared"}).code, 0);
    constexpr int kCopies = 4;
    // QProcess cannot be copied or moved, so the vector holds pointers.
    std::vector<std::unique_ptr<QProcess>> copies;
    for (int i = 0; i < kCopies; ++i) {
        auto p = std::make_unique<QProcess>();
        // start does not wait for the process to finish, which lets the four overlap; waiting
        // inside this loop would run them one by one. Each gets a key of its own, K20000000 to
        // K20000003, so the test is about the lock and not about clashing keys.
        p->start(binary("lock_helper"), {db, "add", QStringLiteral("K%1").arg(20000000 + i),
                                         QStringLiteral("copy %1").arg(i)});
        copies.push_back(std::move(p));
    }
    for (auto& p : copies) {
        ASSERT_TRUE(p->waitForFinished(120000));
        EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardError().toStdString();
    }
    // Read after every process has ended, so a branch overwritten by a later writer would be seen
    // to be missing.
    CliRun tree = cli({"tree", db});
    for (int i = 0; i < kCopies; ++i)
        EXPECT_TRUE(tree.out.contains(QStringLiteral("  copy %1\n").arg(i)))
            << tree.out.toStdString();
    CliRun check = cli({"check", db});
    EXPECT_EQ(check.code, 0) << check.out.toStdString();
}

// Shows that a lock whose holder is gone delays a writer but does not shut it out for good.
TEST(Cli, ALockLeftByADeadCopyIsTakenOver)
{
    TempDir dir;
    const QString db = dir.file(QStringLiteral("shared.xrd"));
    ASSERT_EQ(cli({"create", db, "--title", "Shared"}).code, 0);
    {
        // A copy took the lock and died.
        quillmar::store::Database raw;
        ASSERT_TRUE(raw.open(db, quillmar::store::Database::Mode::ReadWrite));
        // Writes a lock time into the locking record by hand. No process is left to clear it, so
        // the value stays the same for as long as the helper waits.
        ASSERT_TRUE(raw.exec(QStringLiteral(
            "UPDATE DocumentsTreeNodes SET NodeLockedDateTime = '46000.5000000000000000000' "
            "WHERE NodeKeyValue = '~DocsTreeLocking'")));
    }
    QElapsedTimer timer;
    timer.start();
    QProcess p;
    p.start(binary("lock_helper"), {db, "add", "K20000000", "after the wait"});
    // The limit of 60 seconds is far above the expected wait, so reaching it means that the lock
    // was not taken over.
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0);
    // Twenty pauses of 500 ms make 10000 ms; the bound of 9500 leaves half a second for inexact
    // timing. A shorter run would mean the lock was broken without the full wait.
    EXPECT_GE(timer.elapsed(), 9500); // twenty pauses of half a second
    EXPECT_TRUE(cli({"tree", db}).out.contains(QStringLiteral("after the wait")));
}

// Takes one database through protection, repeated protection, access with a wrong, an owner's and
// an author's password, removal of the protection, and sorting.
TEST(Cli, ProtectUnprotectAndSort)
{
    TempDir dir;
    const QString db = dir.file(QStringLiteral("p.xrd"));
    ASSERT_EQ(cli({"generate", db, "--branches", "40", "--fanout", "3", "--seed", "2"}).code, 0);
    // Writes a password file and returns its path; the file is closed on return, before a command
    // reads it.
    auto write = [&dir](const char* name, const char* text) {
        QFile f(dir.file(QString::fromLatin1(name)));
        f.open(QIODevice::WriteOnly);
        f.write(text);
        return f.fileName();
    };
    const QString owner = write("owner", "Sesame open\n");
    const QString author = write("author", "writer");
    // Differs from the owner's password in the case of its first letter, so the refusal below
    // shows that case counts.
    const QString wrong = write("wrong", "sesame open");

    ASSERT_EQ(cli({"protect", db, "--owner-file", owner, "--author-file", author, "--privileges",
                   "Print"})
                  .code,
              0);
    // Protecting again, or removing the Reader, keeps the Reader's privileges unless
    // --privileges gives new ones.
    const auto privileges = [&db] {
        quillmar::store::Database raw;
        raw.open(db, quillmar::store::Database::Mode::ReadOnly);
        // Reads the stored field directly, as the text after its first bar: a field that ends in
        // |Print gives Print. With no bar in any record the result is (none).
        quillmar::store::Statement read(
            raw, QStringLiteral("SELECT NodeReadPassword FROM DocumentsTreeNodes WHERE "
                                "NodeReadPassword LIKE '%|%'"));
        return read.step() == quillmar::store::Statement::Step::Row
                   ? read.text(0).section(QLatin1Char('|'), 1).trimmed()
                   : QStringLiteral("(none)");
    };
    EXPECT_EQ(privileges(), QStringLiteral("Print"));
    // Neither round passes --privileges, so Print must survive both. The file is protected by now,
    // hence the owner's password in each.
    for (const QStringList& again : {QStringList{"--password-file", owner},
                                     QStringList{"--remove-reader", "--password-file", owner}}) {
        ASSERT_EQ(cli(QStringList{"protect", db, "--owner-file", owner} + again).code, 0);
        EXPECT_EQ(privileges(), QStringLiteral("Print")) << again.join(' ').toStdString();
    }
    CliRun denied = cli({"tree", db});
    EXPECT_EQ(denied.code, 1);
    EXPECT_TRUE(denied.err.contains(QStringLiteral("Access To Database Has Been Denied!")));
    // A refused command must not print a part of the outline before it fails.
    EXPECT_TRUE(denied.out.isEmpty());
    EXPECT_EQ(cli({"tree", db, "--password-file", wrong}).code, 1);
    EXPECT_EQ(cli({"tree", db, "--password-file", owner}).code, 0);

    // The Author may sort but not remove the protection.
    const QString root = QStringLiteral("Generated outline");
    // Sorting is turned off for the whole outline with --deep, so that turning it on for the root
    // further down has something to change.
    EXPECT_EQ(cli({"sort", db, "--at", root, "--off", "--deep", "--password-file", author}).code,
              0);
    CliRun tree = cli({"tree", db, "--password-file", author});
    EXPECT_EQ(tree.code, 0);
    // The same password that was enough for sort and tree is refused here, so the refusal comes
    // from the level and not from the password.
    CliRun refused = cli({"unprotect", db, "--password-file", author});
    EXPECT_EQ(refused.code, 1);
    EXPECT_TRUE(refused.err.contains(
        QStringLiteral("Your Access Level Prohibits The Use Of This Function!")));
    EXPECT_EQ(cli({"unprotect", db, "--password-file", owner}).code, 0);
    // Without a password file again: the protection is really gone.
    EXPECT_EQ(cli({"tree", db}).code, 0);
    EXPECT_EQ(cli({"check", db}).code, 0);

    // Sorting on again puts the root's children in order.
    EXPECT_EQ(cli({"sort", db, "--at", root, "--on"}).code, 0);
    // Collects the root's children: lines with exactly two leading spaces. Grandchildren start
    // with four and fall to the second test.
    QStringList top;
    for (const QString& line : cli({"tree", db}).out.split(QLatin1Char('\n'))) {
        if (line.startsWith(QStringLiteral("  ")) && !line.startsWith(QStringLiteral("   ")))
            top << line.trimmed();
    }
    // The expected order is made from the same titles, compared without regard to case, so the
    // test needs no knowledge of what generate produced.
    QStringList ordered = top;
    std::sort(ordered.begin(), ordered.end(), [](const QString& a, const QString& b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    EXPECT_EQ(top, ordered);
    EXPECT_EQ(cli({"sort", db, "--at", "Nowhere", "--on"}).code, 1);
}

// Edits a small outline step by step, compares the printed tree after the changes, then lets four
// processes add to it at once.
TEST(Cli, AddRenameDeleteAndSeveralAddersAtOnce)
{
    TempDir dir;
    const QString db = dir.file(QStringLiteral("edit.xrd"));
    ASSERT_EQ(cli({"create", db, "--title", "Home", "--unsorted"}).code, 0);
    EXPECT_EQ(cli({"add", db, "--at", "Home", "--title", "Garden"}).code, 0);
    EXPECT_EQ(cli({"add", db, "--at", "Home ~ Garden", "--title", "Beans"}).code, 0);
    // Garden already has a child called Beans, and a second one with that title beside it is
    // refused.
    CliRun dup = cli({"add", db, "--at", "Home ~ Garden", "--title", "Beans"});
    EXPECT_EQ(dup.code, 1);
    EXPECT_TRUE(
        dup.err.contains(QStringLiteral("You already have an entry with the title 'Beans'")));
    EXPECT_EQ(
        cli({"add", db, "--at", "Home ~ Garden ~ Beans", "--title", "Apples", "--above"}).code, 0);
    EXPECT_EQ(cli({"add", db, "--at", "Home", "--title", "x", "--below"}).code,
              1); // not beside the root
    // The tree printed next shows two things: --above put Apples before Beans, and the renamed
    // branch kept its place.
    EXPECT_EQ(cli({"rename", db, "--at", "Home ~ Garden ~ Beans", "--title", "Peas"}).code, 0);
    EXPECT_EQ(cli({"tree", db}).out, QStringLiteral("Home\n  Garden\n    Apples\n    Peas\n"));
    // The root cannot be deleted, as the outline hangs from it.
    EXPECT_EQ(cli({"delete", db, "--at", "Home"}).code, 1);
    // Deleting Garden takes its children along, so the root is all that is printed afterwards.
    EXPECT_EQ(cli({"delete", db, "--at", "Home ~ Garden"}).code, 0);
    EXPECT_EQ(cli({"tree", db}).out, QStringLiteral("Home\n"));
    EXPECT_EQ(cli({"check", db}).code, 0);

    // Several processes adding to one file at once: every branch is stored.
    constexpr int kCopies = 4;
    std::vector<std::unique_ptr<QProcess>> copies;
    for (int i = 0; i < kCopies; ++i) {
        auto p = std::make_unique<QProcess>();
        // The real add command this time, not the helper: no key is passed, so the processes have
        // to arrive at different ones by themselves.
        p->start(binary("quillmar-cli"),
                 {"add", db, "--at", "Home", "--title", QStringLiteral("copy %1").arg(i)});
        copies.push_back(std::move(p));
    }
    for (auto& p : copies) {
        ASSERT_TRUE(p->waitForFinished(120000));
        EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardError().toStdString();
    }
    const QString tree = cli({"tree", db}).out;
    for (int i = 0; i < kCopies; ++i)
        EXPECT_TRUE(tree.contains(QStringLiteral("  copy %1\n").arg(i))) << tree.toStdString();
    EXPECT_EQ(cli({"check", db}).code, 0);
}

// Checks which branches count as hits, in what order and form they are printed, and what a search
// without hits returns.
TEST(Cli, SearchPrintsTheHitsAsTheContentsListShowsThem)
{
    TempDir dir;
    const QString db = dir.file(QStringLiteral("garden.xrd"));
    // Unsorted, so that hits come in the order the branches were added: Roses, Tulips, Beds.
    ASSERT_EQ(cli({"create", db, "--title", "Garden", "--unsorted"}).code, 0);
    for (const char* title : {"Roses", "Tulips", "Beds"})
        ASSERT_EQ(cli({"add", db, "--at", "Garden", "--title", title}).code, 0);
    ASSERT_EQ(cli({"add", db, "--at", "Garden ~ Roses", "--title", "Climbing"}).code, 0);
    ASSERT_EQ(cli({"note", db, "--at", "Garden ~ Beds", "--set-text", "primroses"}).code, 0);

    // The semicolon separates terms, and one match is enough. Roses and Tulips match by title
    // whatever the case, Beds by its note, which contains rose inside primroses. Climbing is no
    // hit, although Roses stands in its path.
    CliRun any = cli({"search", db, "--for", "rose;tulip"});
    EXPECT_EQ(any.code, 0) << any.err.toStdString();
    EXPECT_EQ(any.out, QStringLiteral("001 ... Garden ~ Roses\n002 ... Garden ~ Tulips\n"
                                      "003 ... Garden ~ Beds\n"));
    // With --all a branch must match both terms: primroses holds prim as well as rose, while the
    // branch Roses holds just one.
    EXPECT_EQ(cli({"search", db, "--for", "rose;prim", "--all"}).out,
              QStringLiteral("001 ... Garden ~ Beds\n"));
    // Tulips and the note primroses contain an i too, but lie outside the branch given with --in.
    EXPECT_EQ(cli({"search", db, "--for", "i", "--in", "Garden ~ Roses"}).out,
              QStringLiteral("001 ... Garden ~ Roses ~ Climbing\n"));
    CliRun none = cli({"search", db, "--for", "orchid"});
    // No hits counts as a failure for the exit code, with the message on the error stream and
    // nothing on the output.
    EXPECT_EQ(none.code, 1);
    EXPECT_TRUE(none.out.isEmpty());
    EXPECT_TRUE(
        none.err.contains(QStringLiteral("No Notes Satisfied Your Search Criteria ( orchid ) !")));
}

// Replaces text in the notes that a search finds, then exports the hits of a second search to a
// text file.
TEST(Cli, ReplaceAcrossTheHitsAndExportThem)
{
    TempDir dir;
    const QString db = dir.file(QStringLiteral("garden.xrd"));
    ASSERT_EQ(cli({"create", db, "--title", "Garden", "--unsorted"}).code, 0);
    for (const char* title : {"Roses", "Tulips", "Beds"})
        ASSERT_EQ(cli({"add", db, "--at", "Garden", "--title", title}).code, 0);
    // Holds the word in both cases, to tell the search apart from the replacement, which looks at
    // case.
    ASSERT_EQ(cli({"note", db, "--at", "Garden ~ Roses", "--set-text", "a colour, a Colour"}).code,
              0);
    ASSERT_EQ(cli({"note", db, "--at", "Garden ~ Beds", "--set-text", "colour"}).code, 0);

    CliRun replace = cli({"replace", db, "--for", "colour", "--find", "colour", "--with", "color"});
    EXPECT_EQ(replace.code, 0) << replace.err.toStdString();
    // One replacement in each of the two notes makes 2. The capital Colour in Roses is not counted
    // and, as the next check shows, not changed.
    EXPECT_EQ(replace.out, QStringLiteral("2\n"));
    EXPECT_EQ(cli({"note", db, "--at", "Garden ~ Roses"}).out,
              QStringLiteral("a color, a Colour\n"));

    const QString out = dir.file(QStringLiteral("hits.txt"));
    EXPECT_EQ(cli({"search", db, "--for", "color", "--export", out}).code, 0);
    QFile file(out);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    // Each hit is framed by a start and an end line with its title, and lines end in CR LF
    // whatever the platform.
    EXPECT_TRUE(text.startsWith("Start of ... Roses\r\n  \r\n  \r\na color, a Colour\r\n"));
    EXPECT_TRUE(text.contains("End of ... Beds\r\n"));
    // Text files only, as in the window: another name is told and nothing is written.
    const QString doc = dir.file(QStringLiteral("hits.doc"));
    const CliRun refused = cli({"search", db, "--for", "color", "--export", doc});
    EXPECT_EQ(refused.code, 1);
    EXPECT_TRUE(refused.err.contains(QStringLiteral("text files only")))
        << refused.err.toStdString();
    EXPECT_FALSE(QFile::exists(doc));
}

TEST(Cli, TheWholeFileReadBesideTheLoadFindsWhatTheBranchSearchFinds)
{
    // A search of the whole outline reads the file's notes on a second thread while the outline
    // loads; a search of a branch reads them itself. From the root both list the same hits.
    TempDir dir;
    const QString db = dir.file(QStringLiteral("many.xrd"));
    ASSERT_EQ(cli({"generate", db, "--branches", "3000", "--seed", "4"}).code, 0);
    // The cases cover a plain word, two terms of which one may match nothing, --all with mixed
    // case, digits, and a search that finds nothing.
    const struct
    {
        QStringList criteria;
    } cases[] = {{{"--for", "harbour"}},
                 {{"--for", "ember;nowhere"}},
                 {{"--for", "river;LEDGER", "--all"}},
                 {{"--for", "1234"}},
                 {{"--for", "nowhere"}}};
    for (const auto& c : cases) {
        const CliRun whole = cli(QStringList{"search", db} + c.criteria);
        // Differs from the run above just in --in with the root's path, which covers the same
        // branches by the other way of reading.
        const CliRun branch =
            cli(QStringList{"search", db, "--in", "Generated outline"} + c.criteria);
        EXPECT_EQ(whole.code, branch.code) << c.criteria.join(' ').toStdString();
        EXPECT_EQ(whole.out, branch.out) << c.criteria.join(' ').toStdString();
    }
    // Two empty lists would be equal as well, so one search has to be seen to find more than 100
    // hits.
    EXPECT_GT(cli({"search", db, "--for", "harbour"}).out.count('\n'), 100);
}

// Takes the list of commands from the program's own help, so a new command is tested without a
// change here; then compares a run with its output piped to runs on a terminal.
TEST(Cli, EveryCommandTakesQuietAndProgressShowsOnATerminalOnly)
{
    const QStringList lines = cli({"--help"}).out.split('\n');
    int verbs = 0;
    for (const QString& line : lines) {
        // A command's line is indented by exactly two spaces. Deeper lines and those that start
        // with a dash, the options, are passed over.
        if (!line.startsWith(QStringLiteral("  ")) || line.startsWith(QStringLiteral("   ")) ||
            line.trimmed().startsWith('-'))
            continue;
        const QString verb = line.trimmed().section(' ', 0, 0);
        // With --help the command just describes itself, so no database is needed to see whether
        // --quiet is accepted.
        EXPECT_EQ(cli({verb, "--help", "--quiet"}).code, 0) << verb.toStdString();
        ++verbs;
    }
    // Guards the filter above: if the help's layout changed and no line matched, the loop would
    // pass without testing anything.
    EXPECT_GT(verbs, 20);

    TempDir dir;
    const QString db = dir.file(QStringLiteral("some.xrd"));
    ASSERT_EQ(cli({"generate", db, "--branches", "2000", "--seed", "4"}).code, 0);
    // Not a terminal: no progress, whatever the delay.
    qputenv("QUILLMAR_PROGRESS_DELAY_MS", "0");
    const CliRun piped = cli({"tree", db});
    EXPECT_FALSE(piped.err.contains('%')) << piped.err.toStdString();
    // On a terminal (script gives the command one): the load's progress, unless --quiet.
    const QString script = QStandardPaths::findExecutable(QStringLiteral("script"));
    if (script.isEmpty()) {
        // GTEST_SKIP leaves the test at once, so the variable is removed first; otherwise later
        // tests in this process would run with it.
        qunsetenv("QUILLMAR_PROGRESS_DELAY_MS");
        GTEST_SKIP() << "no script(1) to run the command on a terminal";
    }
    auto onTerminal = [&](const QString& extra) {
        QProcess p;
        // script hands the command to a shell as one string, hence the quotes around the path. A
        // terminal has one stream for output and errors, so the progress arrives in script's
        // standard output together with the tree.
        p.start(script,
                {"-qec", binary("quillmar-cli") + " tree '" + db + "' " + extra, "/dev/null"});
        p.waitForFinished(60000);
        return QString::fromUtf8(p.readAllStandardOutput());
    };
    EXPECT_TRUE(onTerminal(QString()).contains(QStringLiteral("Opening Database ... 100%")));
    const QString quiet = onTerminal(QStringLiteral("--quiet"));
    // The outline is still there, so the missing progress is due to --quiet and not to a command
    // that failed.
    EXPECT_TRUE(quiet.contains(QStringLiteral("Generated outline")));
    EXPECT_FALSE(quiet.contains(QStringLiteral("Opening Database"))) << quiet.toStdString();
    qunsetenv("QUILLMAR_PROGRESS_DELAY_MS");
}

// Without the trash copy a delete cannot be undone: the command line refuses it, unless
// --no-trash says to delete for good.
TEST(Cli, DeleteRefusesWhenTheTrashCopyCannotBeWritten)
{
    TempDir dir;
    const QString db = dir.file("notes.xrd");
    ASSERT_EQ(cli({"create", db, "--title", "Home"}).code, 0);
    ASSERT_EQ(cli({"add", db, "--at", "Home", "--title", "Garden"}).code, 0);
    // A file where the trash folder would be: nothing can be kept there.
    const QString data = dir.file("data");
    QDir().mkpath(data);
    // A plain file holds the name, so no folder can be made under it. Unlike removed write
    // permission, this also stops root.
    QFile blocker(data + QStringLiteral("/Trash"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // Handed to the two delete runs below; the tree commands between them do without it.
    const QStringList env{QStringLiteral("QUILLMAR_DATA_DIR=") + data};

    const CliRun refused = cli({"delete", db, "--at", "Home ~ Garden"}, env);
    EXPECT_EQ(refused.code, 1);
    EXPECT_TRUE(refused.err.contains("could not be kept")) << refused.err.toStdString();
    // The refusal comes before the outline is touched: Garden is still there.
    EXPECT_EQ(cli({"tree", db}).out, "Home\n  Garden\n");

    // The blocked trash folder is still in place, so this shows that --no-trash does not need it.
    EXPECT_EQ(cli({"delete", db, "--at", "Home ~ Garden", "--no-trash"}, env).code, 0);
    EXPECT_EQ(cli({"tree", db}).out, "Home\n");
}
