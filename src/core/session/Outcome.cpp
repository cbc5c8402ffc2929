/*
 * Tells how a command ended by comparing two session counters, stale refreshes and shown messages,
 * with their values when its scope opened.
 */
#include "Outcome.h"

#include "Session.h"

namespace quillmar::shell {

CommandScope::CommandScope(Session& s)
    : session(s), staleAtStart(s.StaleRefreshes), shownAtStart(s.messages.ShownCount)
{}

Result CommandScope::end(Outcome outcome) const
{
    Result result;
    result.outcome = outcome;
    // A Done command stays Done even after a stale refresh, so RepeatWhileStale does not run it
    // twice.
    if (outcome != Outcome::Done && session.StaleRefreshes != staleAtStart)
        result.outcome = Outcome::Stale;
    if (session.messages.ShownCount != shownAtStart)
        result.message = session.messages.LastShown;
    return result;
}

Result RepeatWhileStale(const std::function<Result()>& command, int attempts)
{
    // With attempts at 0 the command is not run and this default, Done without a message, is
    // returned.
    Result result;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        result = command();
        if (result.outcome != Outcome::Stale)
            break;
    }
    return result;
}

} // namespace quillmar::shell
