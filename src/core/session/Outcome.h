#pragma once
// What a user command ends with, for the window and quillmar-cli alike: done, refused by a
// rule or the user, refused because another copy changed the outline meanwhile (the outline
// was reloaded; the command may be repeated), or failed. The message is the last one the
// command showed.

#include <QString>
#include <functional>

namespace quillmar::shell {

class Session;

enum class Outcome { Done, Refused, Stale, Failed };

struct Result
{
    Outcome outcome = Outcome::Done;
    QString message;
    bool done() const { return outcome == Outcome::Done; }
};

// Opened at a command's start; tells its end apart: a refusal or failure while the outline
// was reloaded as stale meanwhile is Stale.
class CommandScope
{
public:
    explicit CommandScope(Session& session);
    Result done() const { return end(Outcome::Done); }
    Result refused() const { return end(Outcome::Refused); }
    Result failed() const { return end(Outcome::Failed); }
    // done() when ok, else refused().
    Result doneIf(bool ok) const { return ok ? done() : refused(); }

private:
    Result end(Outcome outcome) const;
    Session& session;
    int staleAtStart;
    int shownAtStart;
};

// Runs command, and again while it ends Stale (the outline then is the fresh one), as a user
// would repeat it after the message; at most attempts times.
Result RepeatWhileStale(const std::function<Result()>& command, int attempts = 20);

} // namespace quillmar::shell
