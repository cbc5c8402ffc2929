/*
 * Tells the user and refuses a command while the session shows its results pane; callers must stop
 * when the answer is true.
 */
#include "Guards.h"

#include "Session.h"

namespace quillmar::shell {

bool RefusedWhileResults(Session& session)
{
    if (!session.ResultsPaneShown)
        return false;
    session.messages.inform(QStringLiteral("HandShake"), QStringLiteral("Searching The Database"),
                            QStringLiteral("This facility is not available while the search "
                                           "results panel is enabled/visible."));
    return true;
}

} // namespace quillmar::shell
