// watch: prints what other copies change in a notes database, as they change it.

#include "CliSession.h"
#include "Commands.h"
#include "Verb.h"

#include "live/LiveView.h"

#include <QTextStream>
#include <QThread>
#include <csignal>

namespace quillmar::cli {

namespace {

// Written by the signal handler and polled by run. C++ lets a handler write this type, and
// volatile makes the loops read it afresh.
volatile std::sig_atomic_t interrupted = 0;

// Does no more than set the flag, since little else is allowed in a signal handler; run does the
// actual stopping.
void interrupt(int)
{
    interrupted = 1;
}

// Polls for changes until a signal arrives, the line limit is reached or the database closes.
class WatchVerb : public Verb
{
public:
    QString name() const override { return QStringLiteral("watch"); }
    QString usage() const override { return QStringLiteral("FILE [--changes N]"); }
    QString summary() const override
    {
        return QStringLiteral(
            "print a line for each change other copies make (time, what, the branch's path, "
            "and\nits former path when renamed or moved), until interrupted");
    }
    QList<Option> options() const override
    {
        return {
            {QStringLiteral("changes"), QStringLiteral("N"), QStringLiteral("stop after N lines")},
            PasswordFileOption()};
    }
    int run(Args& a) override;
};

int WatchVerb::run(Args& a)
{
    // Zero means no limit. The range check below starts at 1, so --changes cannot ask for 0.
    long long most = 0;
    if (a.has(QStringLiteral("--changes")) &&
        !a.number(QStringLiteral("--changes"), 1, 1000000000, &most))
        return cli::usageError(a.errorText());
    CliSession cli;
    shell::Session& s = *cli.session;
    if (!OpenForCommand(cli, a))
        return 1;
    // Set after the open, so Ctrl+C during a password check or a slow open still has its earlier
    // effect.
    std::signal(SIGINT, interrupt);
    std::signal(SIGTERM, interrupt);
    live::ChangeWatch watch(s);
    watch.restart();
    if (!TerminalProgress::quiet())
        QTextStream(stderr) << "Watching " << a.positional.constFirst()
                            << " for other copies' changes (Ctrl+C stops).\n";
    QTextStream out(stdout);
    long long printed = 0;
    // Changes found at the end of one round, kept to be shown in the next.
    live::Found carried;
    constexpr int kLookEveryMs = 500;
    while (!interrupted) {
        // Sleeps in ten steps of 50 ms, so an interrupt is noticed after about one step instead of
        // the full half second.
        for (int waited = 0; waited < kLookEveryMs && !interrupted; waited += 50)
            QThread::msleep(50);
        if (interrupted)
            break;
        if (!s.store.DBIsOpen) {
            QTextStream(stderr) << "The database can no longer be read.\n";
            return 1;
        }
        // Joins the carried changes with a fresh look, and empties carried first so that nothing
        // is shown twice.
        live::Found found = carried;
        carried = {};
        found.merge(watch.look());
        if (!found.any())
            continue;
        const live::Shown shown = live::ShowChanges(s, found);
        // What another copy committed while the changes were shown is news for the next round;
        // what the reload read is not (the look compares with the outline it loaded).
        carried = watch.look();
        const QString time = shown.at.toString(QStringLiteral("HH:mm:ss"));
        for (const live::Change& change : shown.changes) {
            out << time << '\t' << live::KindName(change.kind) << '\t' << change.path;
            if (!change.was.isEmpty())
                out << '\t' << change.was;
            out << '\n';
            // Sends the line out at once; otherwise a program reading from a pipe would wait for
            // the buffer to fill.
            out.flush();
            // With no limit the first test fails and printed is not counted. With a limit of 3 and
            // five changes in a round, the third line ends the command and the other two are not
            // printed.
            if (most > 0 && ++printed >= most)
                return 0;
        }
    }
    return 0;
}

} // namespace

void AddWatchVerbs(VerbList& verbs)
{
    verbs.push_back(std::make_unique<WatchVerb>());
}

} // namespace quillmar::cli
