#include "Session.h"

#include "TreeImages.h"
#include "store/SettingsStore.h"

namespace quillmar::shell {

Session::Session(const Ports& ports)
    : messages(ports.dialogs), status(ports.status), editor(ports.editor), clock(ports.clock),
      random(ports.random), store(messages, ports.random, ports.programFolder)
{
    outline.setImageCount(editing::kStandardPictureCount);
}

void Session::addObserver(SessionObserver* observer)
{
    observers.push_back(observer);
}

void Session::removeObserver(SessionObserver* observer)
{
    std::erase(observers, observer);
}

void Session::notify(const std::function<void(SessionObserver&)>& tell)
{
    // A copy: a listener may add or remove listeners while told.
    const std::vector<SessionObserver*> now = observers;
    for (SessionObserver* o : now)
        tell(*o);
}

void Session::ClearFileInfo()
{
    for (int i = 0; i < 4; ++i)
        FileInfo[size_t(i)].clear();
}

QString Session::setting(const QString& name, const QString& fallback) const
{
    return settings ? settings->main(name, fallback) : fallback;
}

} // namespace quillmar::shell
