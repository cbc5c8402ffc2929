#pragma once
// A feature's part of the window: its commands, dialogs and event handling. Units see the
// window's shared parts and hear the session's news; the window only makes and lays them out.

#include "session/Session.h"

#include <QObject>

class QComboBox;
class QMainWindow;
class QTabBar;

namespace quillmar::gui {

class CommandTable;
class NoteEditorWidget;
class OutlineModel;
class OutlineView;
class QtStatusDisplay;

struct WindowParts
{
    QMainWindow* window;
    shell::Session& session;
    shell::SettingsStore& settings;
    QtStatusDisplay& status;
    CommandTable& commands;
    OutlineModel* model;
    OutlineView* tree;
    NoteEditorWidget* editor;
    QComboBox* contents;
    QTabBar* tabs;
};

class FeatureUnit : public QObject, public shell::SessionObserver
{
public:
    explicit FeatureUnit(const WindowParts& parts) : parts(parts)
    {
        parts.session.addObserver(this);
    }
    ~FeatureUnit() override { parts.session.removeObserver(this); }
    FeatureUnit(const FeatureUnit&) = delete;
    FeatureUnit& operator=(const FeatureUnit&) = delete;

    // Declares the unit's commands.
    virtual void addCommands(CommandTable& table) = 0;

protected:
    shell::Session& session() const { return parts.session; }
    const WindowParts parts;
};

} // namespace quillmar::gui
