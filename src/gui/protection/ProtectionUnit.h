#pragma once
// Protected branches in the window: the Tree menu's Protect This Branch, Unlock Protected
// Branch, Lock Protected Branches and Remove Protection; a protected note that is locked shows
// a padlock in the editor's place and cannot be edited; after the idle minutes of the setting
// "LockProtectedMinutes" (0: never) every unlocked branch is locked again.

#include "window/FeatureUnit.h"

#include <QElapsedTimer>

class QTimer;

namespace quillmar::gui {

class ProtectionUnit : public FeatureUnit
{
public:
    explicit ProtectionUnit(const WindowParts& parts);
    void addCommands(CommandTable& table) override;
    void nodeClicked(outline::Node* node) override;
    void settingsChanged() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void lookIdle();

    QTimer* idle = nullptr;
    QElapsedTimer sinceInput;
    int lockAfterMinutes = 10;
    int minuteMs = 60 * 1000;
};

} // namespace quillmar::gui
