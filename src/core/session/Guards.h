#pragma once
// Refusals that depend on the window's state and hold for every road to a command (menu,
// shortcut, toolbar image, right-click menu, outline key): each command's core entry point
// asks here, so the roads cannot disagree.

namespace quillmar::shell {

class Session;

// The search results pane exists (its toggle shows): the outline, the open database and the
// pane's hits must stay as they are. Tells the user and answers true; false otherwise.
bool RefusedWhileResults(Session& session);

} // namespace quillmar::shell
