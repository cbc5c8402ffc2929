// export, import, move, copy, export-cedrilla and export-text: branches in and out of a
// database and within it; export-opml, import-opml, export-markdown, import-markdown and
// export-html: outlines other programs read and write; import-cherrytree and
// import-markdown-folder: notes other programs keep.

#include "CliSession.h"
#include "Commands.h"
#include "Verb.h"
#include "imports/ImportNotes.h"
#include "protection/Protection.h"

#include "session/AddBranch.h"
#include "transfer/Cedrilla.h"
#include "transfer/MoveCopy.h"
#include "transfer/OutlineExchange.h"
#include "transfer/TextExport.h"
#include "transfer/Transfer.h"

#include <functional>

namespace quillmar::cli {

namespace {

// The required --at option that every BranchVerb needs, since its run() looks up the branch there.
// Only the description differs from command to command.
Option atOption(const QString& what)
{
    return {QStringLiteral("at"), QStringLiteral("PATH"), what, true};
}

// The two switches addOptionOf() reads. A command that adds them to its options also has to pass
// placed as true, or giving both at once would not be refused.
QList<Option> placementOptions(const QString& where)
{
    return {{QStringLiteral("below"), QString(), QStringLiteral("just below ") + where},
            {QStringLiteral("above"), QString(), QStringLiteral("just above ") + where}};
}

// Inside is the default when neither switch is given. Below would win if both were, but run()
// refuses that case for placed commands before it gets here.
int addOptionOf(const Args& a)
{
    return a.has(QStringLiteral("--below"))   ? editing::kAddBelow
           : a.has(QStringLiteral("--above")) ? editing::kAddAbove
                                              : editing::kAddInside;
}

// A command on the branch at --at: what it runs is given with the options it reads.
class BranchVerb : public Verb
{
public:
    using Runner = std::function<shell::Result(shell::Session&, const Args&)>;
    // Takes everything a command consists of, so that a new one is an entry in AddTransferVerbs
    // and not a class. The placed flag says that the command reads --below and --above; it stays
    // false for exports and for the protection commands.
    BranchVerb(QString name, QString usage, QString summary, QList<Option> options, Runner run,
               bool placed = false)
        : verbName(std::move(name)), verbUsage(std::move(usage)), verbSummary(std::move(summary)),
          verbOptions(std::move(options)), runner(std::move(run)), placed(placed)
    {
        // Added here for all commands of this kind, so the lists passed in must not name the
        // password or passphrase file again.
        verbOptions << PasswordFileOption() << PassphraseFileOption();
    }
    QString name() const override { return verbName; }
    QString usage() const override { return verbUsage; }
    QString summary() const override { return verbSummary; }
    QList<Option> options() const override { return verbOptions; }
    int run(Args& a) override
    {
        // A branch cannot go both above and below its target. The test comes before the session is
        // made, so bad usage opens no database.
        if (placed && a.has(QStringLiteral("--below")) && a.has(QStringLiteral("--above")))
            return usageError();
        CliSession cli;
        if (!OpenForCommand(cli, a))
            return 1;
        // The runner works on the session's current branch, which OnBranch has set from --at, and
        // therefore never looks up --at itself. It may be called again on a fresh outline, so a
        // runner must not keep nodes from an earlier call. Taking a by reference is fine because
        // it outlives the call.
        return OnBranch(cli, a.value(QStringLiteral("--at")),
                        [&](shell::Session& s) { return runner(s, a); });
    }

private:
    QString verbName, verbUsage, verbSummary;
    QList<Option> verbOptions;
    // Stored for as long as the verb lives, well after AddTransferVerbs has returned, so a runner
    // may capture only by value.
    Runner runner;
    bool placed;
};

// move and copy: the branch at --at to the branch at --to.
shell::Result moveOrCopy(shell::Session& s, const Args& a, bool copy)
{
    // Looked up inside the runner and not before it, so that a repeat on a fresh outline finds the
    // node of that outline. NodeAtPath has already told the user when there is none.
    const outline::Node* target = NodeAtPath(s, a.value(QStringLiteral("--to")));
    if (!target)
        return {shell::Outcome::Refused, {}};
    transfer::MoveRequest request;
    // The source is the current branch, set from --at by OnBranch. The request names both branches
    // by key and holds no node pointers, so it does not depend on the nodes staying where they
    // are.
    request.branchKey = s.currentNode->key();
    request.targetKey = target->key();
    // Placement is relative to the target at --to: inside it by default, or next to it with
    // --below or --above.
    request.addOption = addOptionOf(a);
    request.copy = copy;
    return transfer::MoveOrCopyBranch(s, request);
}

} // namespace

void AddTransferVerbs(VerbList& verbs)
{
    // Shared by the exports that write a single file. It is copied into each verb's list, so the
    // local may go away when this function returns.
    const Option toFile{QStringLiteral("to"), QStringLiteral("OUT"),
                        QStringLiteral("the file to write (replaced when it exists)"), true};
    verbs.push_back(std::make_unique<BranchVerb>(
        QStringLiteral("export"), QStringLiteral("FILE --at PATH --to OUT.xrt"),
        QStringLiteral("write the branch at PATH to a transfer file"),
        QList<Option>{atOption(QStringLiteral("the branch to export")), toFile},
        [](shell::Session& s, const Args& a) {
            return transfer::ExportBranch(s, a.value(QStringLiteral("--to")));
        }));
    // Here --at names the place the branch goes to, not the branch being worked on. The true at
    // the end belongs to the placement options and makes run() refuse --below together with
    // --above.
    verbs.push_back(std::make_unique<BranchVerb>(
        QStringLiteral("import"), QStringLiteral("FILE --at PATH --from IN.xrt [--below|--above]"),
        QStringLiteral("bring the branch of a transfer file in, inside the branch at PATH (or "
                       "just below or above it), under new keys"),
        QList<Option>{atOption(QStringLiteral("where the branch goes")),
                      {QStringLiteral("from"), QStringLiteral("IN"),
                       QStringLiteral("the transfer file to read"), true}} +
            placementOptions(QStringLiteral("the branch at PATH")),
        [](shell::Session& s, const Args& a) {
            return transfer::ImportBranch(s, a.value(QStringLiteral("--from")), addOptionOf(a));
        },
        true));
    // Has the same name, to, as the file option above but means a branch in the same database. The
    // two must not be mixed up in one command, as a path of titles would then be taken for a file
    // name.
    const Option toBranch{QStringLiteral("to"), QStringLiteral("PATH"),
                          QStringLiteral("the branch it goes inside (or below or above)"), true};
    // Differs from copy only in the last argument of moveOrCopy; the options and the way the
    // target is found are the same.
    verbs.push_back(std::make_unique<BranchVerb>(
        QStringLiteral("move"), QStringLiteral("FILE --at PATH --to PATH [--below|--above]"),
        QStringLiteral("move the branch at PATH (its keys and notes stay)"),
        QList<Option>{atOption(QStringLiteral("the branch to move")), toBranch} +
            placementOptions(QStringLiteral("the branch at --to")),
        [](shell::Session& s, const Args& a) { return moveOrCopy(s, a, false); }, true));
    verbs.push_back(std::make_unique<BranchVerb>(
        QStringLiteral("copy"), QStringLiteral("FILE --at PATH --to PATH [--below|--above]"),
        QStringLiteral("copy the branch at PATH under new keys"),
        QList<Option>{atOption(QStringLiteral("the branch to copy")), toBranch} +
            placementOptions(QStringLiteral("the branch at --to")),
        [](shell::Session& s, const Args& a) { return moveOrCopy(s, a, true); }, true));
    // Not one of the OutlineFormat values, so it calls its own export function instead of using
    // exportAs below.
    verbs.push_back(std::make_unique<BranchVerb>(
        QStringLiteral("export-cedrilla"), QStringLiteral("FILE --at PATH --to OUT.xtt"),
        QStringLiteral("write the branch at PATH to a Cedrilla transfer file"),
        QList<Option>{atOption(QStringLiteral("the branch to export")), toFile},
        [](shell::Session& s, const Args& a) {
            return transfer::ExportBranchCedrilla(s, a.value(QStringLiteral("--to")));
        }));
    const Option from{QStringLiteral("from"), QStringLiteral("IN"),
                      QStringLiteral("the file to read"), true};
    // Makes a runner for one format. The inner lambda captures format by value because it is kept
    // in the verb long after this call has ended; a reference would point at a parameter that is
    // gone.
    const auto exportAs = [](transfer::OutlineFormat format) {
        return [format](shell::Session& s, const Args& a) {
            return transfer::ExportBranchAs(s, format, a.value(QStringLiteral("--to")));
        };
    };
    // The counterpart for reading. It also passes the placement on, so each command that uses it
    // needs the placement options and placed set to true.
    const auto importFrom = [](transfer::OutlineFormat format) {
        return [format](shell::Session& s, const Args& a) {
            return transfer::ImportOutline(s, format, a.value(QStringLiteral("--from")),
                                           addOptionOf(a));
        };
    };
    verbs.push_back(std::make_unique<BranchVerb>(
        QStringLiteral("export-opml"), QStringLiteral("FILE --at PATH --to OUT.opml"),
        QStringLiteral("write the branch at PATH as an OPML outline"),
        QList<Option>{atOption(QStringLiteral("the branch to export")), toFile},
        exportAs(transfer::OutlineFormat::Opml)));
    verbs.push_back(std::make_unique<BranchVerb>(
        QStringLiteral("import-opml"),
        QStringLiteral("FILE --at PATH --from IN.opml [--below|--above]"),
        QStringLiteral("bring an OPML outline in, inside the branch at PATH (or just below or "
                       "above it)"),
        QList<Option>{atOption(QStringLiteral("where the outline goes")), from} +
            placementOptions(QStringLiteral("the branch at PATH")),
        importFrom(transfer::OutlineFormat::Opml), true));
    // Cannot use exportAs, because the format is known only when the command runs: --folder turns
    // the same --to from a file into a folder. It also needs its own text for --to, as the shared
    // one speaks of a file only.
    verbs.push_back(std::make_unique<BranchVerb>(
        QStringLiteral("export-markdown"),
        QStringLiteral("FILE --at PATH --to OUT.md|DIR [--folder]"),
        QStringLiteral("write the branch at PATH as one Markdown file, or with --folder as a "
                       "folder of Markdown files"),
        QList<Option>{atOption(QStringLiteral("the branch to export")),
                      {QStringLiteral("to"), QStringLiteral("OUT"),
                       QStringLiteral("the file (or folder) to write"), true},
                      {QStringLiteral("folder"), QString(),
                       QStringLiteral("one file per branch in folders like the outline")}},
        [](shell::Session& s, const Args& a) {
            // Without --folder the whole branch goes into one file; with it, the folder format
            // writes one file per branch. The switch alone decides, and the form of the name given
            // with --to is not looked at here.
            return transfer::ExportBranchAs(s,
                                            a.has(QStringLiteral("--folder"))
                                                ? transfer::OutlineFormat::MarkdownFolder
                                                : transfer::OutlineFormat::Markdown,
                                            a.value(QStringLiteral("--to")));
        }));
    verbs.push_back(std::make_unique<BranchVerb>(
        QStringLiteral("import-markdown"),
        QStringLiteral("FILE --at PATH --from IN.md [--below|--above]"),
        QStringLiteral("bring a Markdown file in, its headings as branches, inside the branch at "
                       "PATH (or just below or above it)"),
        QList<Option>{atOption(QStringLiteral("where the outline goes")), from} +
            placementOptions(QStringLiteral("the branch at PATH")),
        importFrom(transfer::OutlineFormat::Markdown), true));
    // Like importFrom, but for documents of other note programs, which go through
    // imports::ImportNotes and have a separate enum. Note that the format is the last argument
    // there, after the placement.
    const auto importOther = [](transfer::OtherFormat format) {
        return [format](shell::Session& s, const Args& a) {
            return imports::ImportNotes(s, a.value(QStringLiteral("--from")), addOptionOf(a),
                                        format);
        };
    };
    // The same format value is passed for .ctb and .ctd documents; nothing here tells the two
    // apart by their name.
    verbs.push_back(std::make_unique<BranchVerb>(
        QStringLiteral("import-cherrytree"),
        QStringLiteral("FILE --at PATH --from DOC.ctb|DOC.ctd [--below|--above]"),
        QStringLiteral("bring a CherryTree document in as one branch, inside the branch at PATH "
                       "(or just below or above it)"),
        QList<Option>{atOption(QStringLiteral("where the document goes")),
                      {QStringLiteral("from"), QStringLiteral("DOC"),
                       QStringLiteral("the CherryTree document (.ctb or .ctd)"), true}} +
            placementOptions(QStringLiteral("the branch at PATH")),
        importOther(transfer::OtherFormat::CherryTreeSqlite), true));
    // Here --from is a folder, not a file, and the whole of it arrives as one branch at the chosen
    // place.
    verbs.push_back(std::make_unique<BranchVerb>(
        QStringLiteral("import-markdown-folder"),
        QStringLiteral("FILE --at PATH --from DIR [--below|--above]"),
        QStringLiteral("bring a folder of Markdown files in as one branch, a branch per file and "
                       "folder, inside the branch at PATH (or just below or above it)"),
        QList<Option>{atOption(QStringLiteral("where the folder goes")),
                      {QStringLiteral("from"), QStringLiteral("DIR"),
                       QStringLiteral("the folder of Markdown files"), true}} +
            placementOptions(QStringLiteral("the branch at PATH")),
        importOther(transfer::OtherFormat::MarkdownFolder), true));
    // Returns true when a passphrase is there, in spite of its name, and otherwise tells the user
    // how to give one. Both protection commands call it first and stop when it is false.
    const auto passphraseNeeded = [](const Args& a, shell::Session& s) {
        // Both halves are needed: the option may be given while the file's first line is empty,
        // and an empty passphrase must not reach the encryption. Testing the option as well makes
        // sure that the passphrase was given for this command.
        if (a.has(QStringLiteral("--passphrase-file")) && !s.PassphraseToTry.isEmpty())
            return true;
        s.messages.plain(QStringLiteral("Give the passphrase with --passphrase-file F (its first "
                                        "line)."));
        return false;
    };
    // The passphrase option is not in the list because the constructor adds it to every command.
    // It is optional there, so the check in the runner is what makes it required.
    verbs.push_back(std::make_unique<BranchVerb>(
        QStringLiteral("protect-branch"), QStringLiteral("FILE --at PATH --passphrase-file F"),
        QStringLiteral("encrypt the notes of the branch at PATH and of every branch below it "
                       "with the passphrase (titles stay readable; without the passphrase the "
                       "notes are lost)"),
        QList<Option>{atOption(QStringLiteral("the branch to protect"))},
        [passphraseNeeded](shell::Session& s, const Args& a) {
            if (!passphraseNeeded(a, s))
                return shell::Result{shell::Outcome::Refused, QString()};
            return protection::ProtectBranch(s, s.PassphraseToTry);
        }));
    verbs.push_back(std::make_unique<BranchVerb>(
        QStringLiteral("unprotect-branch"), QStringLiteral("FILE --at PATH --passphrase-file F"),
        QStringLiteral("decrypt the notes of the protected branch at PATH back into plain text"),
        QList<Option>{atOption(QStringLiteral("the protected branch"))},
        [passphraseNeeded](shell::Session& s, const Args& a) {
            // The same check as for protecting: without the passphrase the command is refused here
            // and RemoveProtection is not tried with an empty one.
            if (!passphraseNeeded(a, s))
                return shell::Result{shell::Outcome::Refused, QString()};
            return protection::RemoveProtection(s, s.PassphraseToTry);
        }));
    verbs.push_back(std::make_unique<BranchVerb>(
        QStringLiteral("export-html"), QStringLiteral("FILE --at PATH --to OUT.html"),
        QStringLiteral("write the branch at PATH as one web page with a table of contents"),
        QList<Option>{atOption(QStringLiteral("the branch to export")), toFile},
        exportAs(transfer::OutlineFormat::Html)));
    // Writes the notes through its own function, apart from the outline formats, so a change to
    // exportAs does not affect it.
    verbs.push_back(std::make_unique<BranchVerb>(
        QStringLiteral("export-text"), QStringLiteral("FILE --at PATH --to OUT.txt"),
        QStringLiteral("write the notes of the branch at PATH to a text file"),
        QList<Option>{atOption(QStringLiteral("the branch to export")), toFile},
        [](shell::Session& s, const Args& a) {
            return transfer::ExportBranchText(s, a.value(QStringLiteral("--to")));
        }));
}

} // namespace quillmar::cli
