#pragma once
// A Session for the command line: confirmations answered yes, every message to stderr.

#include "ports/Clock.h"
#include "ports/DocumentNoteEditor.h"
#include "ports/StatusDisplay.h"
#include "ports/StderrDialogs.h"
#include "session/Outcome.h"
#include "session/Session.h"

#include <QElapsedTimer>
#include <QStringList>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

namespace quillmar::cli {

// Long work's progress on standard error ("Opening Database ... 42%"), when that is a
// terminal, the work has run for half a second (QUILLMAR_PROGRESS_DELAY_MS) and --quiet was
// not given.
class TerminalProgress : public shell::SilentStatusDisplay
{
public:
    static bool& quiet();
    void beginProgress(const QString& what, bool cancellable) override;
    bool progress(int percent) override;
    void endProgress() override;

private:
    int depth = 0;
    QString work;
    int shown = -1;
    bool printed = false;
    QElapsedTimer since;
};

struct CliSession
{
    CliSession();
    ~CliSession(); // removes the temporary files this run made
    CliSession(const CliSession&) = delete;
    CliSession& operator=(const CliSession&) = delete;
    shell::StderrDialogs dialogs;
    TerminalProgress status;
    content::DocumentNoteEditor editor;
    shell::SystemClock clock;
    shell::SeededRandom random;
    std::unique_ptr<shell::Session> session;
};

// Opens an existing notes database by the program's own road (password prompt, recovery,
// position). False when the file is missing, is no notes database or access is denied; the
// reason is on stderr.
bool OpenAndLoad(CliSession& cli, const QString& path);

// Reads the first line of a password file; false (told on stderr) when it cannot be read.
bool ReadPasswordFile(const QString& file, QString* password);

// The first node (in index order) whose full path is path; nullptr (told) when none.
outline::Node* NodeAtPath(shell::Session& session, const QString& path);

// Runs command on the branch at path, made current first. When another copy stored a newer
// outline meanwhile, the command is repeated on the fresh one (shell::RepeatWhileStale).
// Returns the exit code.
int OnBranch(CliSession& cli, const QString& path,
             const std::function<shell::Result(shell::Session&)>& command);

} // namespace quillmar::cli
