#include "Session.h"

#include "editing/TreeImages.h"

namespace quillmar::shell {

Session::Session(const Ports& ports)
    : messages(ports.dialogs), status(ports.status), editor(ports.editor), clock(ports.clock),
      random(ports.random), store(messages, ports.random, ports.programFolder)
{
    outline.setImageCount(editing::kStandardPictureCount);
}

} // namespace quillmar::shell
