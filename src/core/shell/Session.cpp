/*
 * Builds a session's subsystems on the caller's ports and looks settings up with a fallback.
 */
#include "Session.h"

#include "SettingsStore.h"
#include "editing/TreeImages.h"

namespace quillmar::shell {

// The store is handed messages, so messages must stay declared before it in the class.
Session::Session(const Ports& ports)
    : messages(ports.dialogs), status(ports.status), editor(ports.editor), clock(ports.clock),
      random(ports.random), store(messages, ports.random, ports.programFolder)
{
    outline.setImageCount(editing::kStandardPictureCount);
}

} // namespace quillmar::shell

namespace quillmar::shell {

QString Session::setting(const QString& name, const QString& fallback) const
{
    return settings ? settings->main(name, fallback) : fallback;
}

} // namespace quillmar::shell
