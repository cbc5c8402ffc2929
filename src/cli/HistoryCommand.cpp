// history: a note's former texts; one shown, or brought back.

#include "CliSession.h"
#include "Commands.h"
#include "Verb.h"

#include "model/Outline.h"
#include "session/NoteRevisions.h"
#include "session/NoteText.h"
#include "session/Selection.h"
#include "session/Session.h"

#include <QTextStream>

namespace quillmar::cli {

namespace {

// Lists, prints or restores by one numbering: a revision's number is its position in the vector
// that RevisionsOf fills, counted from 1. It is not a stored id, so it holds only for the history
// as this run has read it.
class HistoryVerb : public Verb
{
public:
    QString name() const override { return QStringLiteral("history"); }
    QString usage() const override
    {
        return QStringLiteral("FILE --at PATH [--show N | --restore N]");
    }
    QString summary() const override
    {
        return QStringLiteral("list a note's revisions, newest first (number, time, computer, "
                              "user, size, why), print revision N, or bring it back");
    }
    QList<Option> options() const override
    {
        return {{QStringLiteral("at"), QStringLiteral("PATH"),
                 QStringLiteral("the branch: its titles from the root joined by \" ~ \""), true},
                {QStringLiteral("show"), QStringLiteral("N"),
                 QStringLiteral("print revision N's text (1 is the newest)")},
                {QStringLiteral("restore"), QStringLiteral("N"),
                 QStringLiteral("make revision N the note again (the note as it is now is kept "
                                "as a revision first)")},
                PasswordFileOption(),
                PassphraseFileOption()};
    }
    int run(Args& a) override;
};

// The history is read before the options are looked at, because listing, showing and restoring all
// need it. Listing and showing return before the editor or the session's selection is touched;
// only a restore goes on to the end.
int HistoryVerb::run(Args& a)
{
    CliSession cli;
    shell::Session& s = *cli.session;
    if (!OpenForCommand(cli, a))
        return 1;
    outline::Node* node = NodeAtPath(s, a.value(QStringLiteral("--at")));
    if (!node)
        return 1; // told
    QTextStream out(stdout);
    QTextStream err(stderr);
    std::vector<content::ShownRevision> revisions;
    QString error;
    if (!content::RevisionsOf(s, node->key(), &revisions, &error)) {
        err << "The note's history could not be read: " << error << '\n';
        return 1;
    }
    const bool show = a.has(QStringLiteral("--show"));
    const bool restore = a.has(QStringLiteral("--restore"));
    if (show && restore)
        return cli::usageError(QStringLiteral("--show and --restore go one at a time"));
    // A note without revisions prints nothing and still exits 0.
    if (!show && !restore) {
        for (size_t i = 0; i < revisions.size(); ++i) {
            // An unreadable revision keeps its row, with "protected" in the size column, so each
            // row has six columns. The size counts the characters of the plain text, not bytes.
            const store::Revision& r = revisions[i].kept;
            out << (i + 1) << '\t' << r.savedAt.toString(Qt::ISODate) << '\t' << r.computer << '\t'
                << r.user << '\t'
                << (revisions[i].readable ? QString::number(revisions[i].plain.size())
                                          : QStringLiteral("protected"))
                << '\t' << r.reason << '\n';
        }
        return 0;
    }
    bool ok = false;
    const int n = a.value(show ? QStringLiteral("--show") : QStringLiteral("--restore")).toInt(&ok);
    // The test for n below 1 guards the subtraction that follows: 0 would pass the size test and
    // then give a huge index. With 3 revisions 1 to 3 pass, 4 is refused, and "abc" fails through
    // ok.
    if (!ok || n < 1 || size_t(n) > revisions.size()) {
        err << "The note has no revision "
            << a.value(show ? QStringLiteral("--show") : QStringLiteral("--restore")) << " (it has "
            << revisions.size() << "). Nothing was changed.\n";
        return 1;
    }
    const content::ShownRevision& chosen = revisions[size_t(n) - 1];
    if (!chosen.readable) {
        err << "Revision " << n
            << " is protected and locked: give the branch's passphrase with "
               "--passphrase-file. Nothing was changed.\n";
        return 1;
    }
    if (show) {
        out << chosen.plain << '\n';
        return 0;
    }
    // The branch is selected before the editor is filled, since CheckEdits takes no node: it works
    // on what the session holds.
    if (!editing::NodeClick(s, node))
        return 1; // its record is missing (told)
    // A separate test from chosen.readable: that one is about the old text, this one about the
    // note that would be replaced.
    if (s.NoteSealed) {
        err << "The branch is protected and locked: give its passphrase with --passphrase-file. "
               "Nothing was changed.\n";
        return 1;
    }
    // A revision whose rich text is blank comes back from its plain text.
    if (chosen.rich.trimmed().isEmpty())
        cli.editor.setPlainText(chosen.plain);
    else
        cli.editor.setRichText(chosen.rich);
    s.EditsPending = true;
    // The reason is set for this one save and cleared before the result is judged, so that a
    // failed save does not leave it to a later one.
    s.RevisionReason = QStringLiteral("restore");
    const bool saved = content::CheckEdits(s) && !s.EditsDropped;
    s.RevisionReason.clear();
    if (!saved) {
        err << "The revision could not be brought back. Nothing was changed.\n";
        return 1;
    }
    return 0;
}

} // namespace

void AddHistoryVerbs(VerbList& verbs)
{
    verbs.push_back(std::make_unique<HistoryVerb>());
}

} // namespace quillmar::cli
