/*
 * Builds a session around the ports passed in, passes events to its listeners in the order they
 * were added, and answers settings from the catalogue's defaults while no settings store is
 * attached.
 */
#include "Session.h"

#include "Sealing.h"
#include "TreeImages.h"
#include "store/SettingsStore.h"

namespace quillmar::shell {

// The store is handed messages, which is safe to use there only because the class declares
// messages before store.
Session::Session(const Ports& ports)
    : messages(ports.dialogs), status(ports.status), editor(ports.editor), clock(ports.clock),
      random(ports.random), store(messages, ports.random, ports.programFolder)
{
    outline.setImageCount(editing::kStandardPictureCount);
}

Session::~Session()
{
    content::WipeText(PassphraseToTry);
}

void Session::addObserver(SessionObserver* observer)
{
    observers.push_back(observer);
}

void Session::removeObserver(SessionObserver* observer)
{
    // Removes every entry of a listener added twice; an unknown one changes nothing.
    std::erase(observers, observer);
}

void Session::notify(const std::function<void(SessionObserver&)>& tell)
{
    // A copy: a listener may add or remove listeners while told.
    const std::vector<SessionObserver*> now = observers;
    // A listener removed during the round is still called from the copy, so it must outlive the
    // round.
    for (SessionObserver* o : now)
        tell(*o);
}

void Session::ClearFileInfo()
{
    for (int i = 0; i < 4; ++i)
        FileInfo[size_t(i)].clear();
}

QString Session::setting(const SettingKey& key) const
{
    return setting(key, QString::fromLatin1(key.fallback));
}

QString Session::setting(const SettingKey& key, const QString& fallback) const
{
    return settings ? settings->get(key, fallback) : fallback;
}

bool Session::settingOn(const SettingKey& key) const
{
    if (settings)
        return settings->isOn(key);
    const QString v = QString::fromLatin1(key.fallback);
    // Without a store, "Yes" must match exactly; under the other convention "1" is on, while "0"
    // or non-numeric text is off.
    return key.convention == SettingConvention::YesNo ? v == QLatin1String("Yes") : v.toInt() != 0;
}

void Session::setSetting(const SettingKey& key, const QString& value)
{
    if (settings)
        settings->set(key, value);
}

} // namespace quillmar::shell
