#pragma once
// The database commands of the window: open, close, create, the database tabs, password
// protection, user-selectable pictures, the latest view of the tree, exit; and the access
// level's control set.

#include "window/FeatureUnit.h"

namespace quillmar::gui {

class DatabaseUnit : public FeatureUnit
{
public:
    explicit DatabaseUnit(const WindowParts& parts);
    void addCommands(CommandTable& table) override;

    // Opens a database as the command line or a caller asks ("~NONE": none).
    void openDatabase(const QString& path, const QString& branchPath = QString(),
                      bool fromCommandLine = false);

    void controlSetChanged(int level) override;
    void tabsChanged() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void create();
    void closeAndRemoveTab();
    void tabChosen(int index);

    Qt::MouseButton tabPressButton = Qt::NoButton;
};

} // namespace quillmar::gui
