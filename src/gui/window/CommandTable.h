#pragma once
// The window's commands, each declared once: where its menu entry goes, its toolbar image,
// caption, tooltip, keys, when it is enabled and what it runs. The window builds its menus
// and toolbars from the table; a feature's unit adds its own commands.

#include <QKeySequence>
#include <QObject>
#include <QSet>
#include <QString>
#include <functional>
#include <map>
#include <optional>
#include <vector>

class QAction;
class QMenu;
class QMenuBar;
class QToolBar;

namespace quillmar::gui {

// The toolbar images, by the numbers their actions are named with ("Image1_<n>").
enum class Image {
    DragDropEffect = 0,
    ExpandBranch = 1,
    SearchDatabase = 2,
    SpellcheckMode = 3,
    ResultsPanel = 4,
    UpOneLevel = 5,
    EditorDefaultFont = 21,
    SortStatus = 25,
    CreateDatabase = 26,
    CollapseBranch = 27,
    Spellcheck = 28,
    OpenDatabase = 30,
    NewBranch = 31,
    DeleteBranch = 37,
    ClearResults = 38,
    CloseDatabase = 44,
};

struct ToolbarImage
{
    Image image{};
    int row = 1;   // 1: the upper toolbar, 2: the lower one
    int order = 0; // place in its row
    QString picture{};
    QString tooltip{};
    bool visible = true;
};

struct Command
{
    QString menu{}; // object name of its menu; empty: a toolbar image only
    int order = 0;  // place in that menu
    QString name{}; // the menu entry's object name
    QString caption{};
    QKeySequence keys{};
    std::optional<ToolbarImage> image{};
    bool checkable = false;
    bool menuVisible = true;
    // Its image works without an outline loaded (images otherwise need one).
    bool withoutOutline = false;
    // Refused while the search results panel shows, on every road (menu, key, image).
    bool refusedWhileResults = false;
    std::function<bool()> enabled{}; // empty: always
    std::function<bool()> checked{}; // checkable entries
    std::function<QString()> text{}; // a caption that follows the state; empty: caption
    std::function<bool()> visible{}; // a menu entry shown by the state; empty: menuVisible
    std::function<void()> run{};     // empty: a command of a later version (shown, disabled)
};

class CommandTable : public QObject
{
    Q_OBJECT
public:
    explicit CommandTable(QObject* parent = nullptr);

    // The menu skeleton: top-level menus (parent empty) and submenus, and separators.
    void addMenu(const QString& parent, int order, const QString& name, const QString& caption);
    void addSeparator(const QString& menu, int order, const QString& name = QString());
    void add(Command command);

    // Builds the menus into bar and the images into the two toolbars.
    void build(QMenuBar* bar, QToolBar* upper, QToolBar* lower);

    QAction* action(const QString& name) const;
    QAction* image(Image image) const;
    QMenu* menu(const QString& name) const;

    // Applies every command's enabled rule, checked state and caption.
    void refresh();
    // A command is running (it may be letting events run while it works).
    bool running() const { return depth > 0; }
    // Actions the access level's control set disables, whatever their rules say.
    void setLevelDisabled(const QSet<QAction*>& actions);
    bool isLevelDisabled(QAction* action) const { return levelDisabled.contains(action); }
    bool isLater(QAction* action) const { return later.contains(action); }
    const std::map<Image, QAction*>& images() const { return imageActions; }

    // Asked before an image runs: the outline is loaded.
    std::function<bool()> hasOutline;
    // Asked before a command refused while the results panel shows runs, whatever its road:
    // true when it is refused (the user was told).
    std::function<bool()> resultsGuard;
    // Long work runs (it lets events run while it works): no command starts meanwhile, by any
    // road, so that nothing rebuilds what the work is walking.
    std::function<bool()> workGuard;

    // Runs a command as its toolbar image does.
    void click(Image image);

Q_SIGNALS:
    // The menus and toolbars exist now (units reach their menus from here on).
    void built();
    // refresh() ran: after every command, and whenever a unit asks for it.
    void refreshed();

private:
    struct Entry
    {
        enum class Kind { Menu, Separator, Command } kind;
        QString parent;
        int order;
        QString name;
        QString caption;
        size_t command = 0;
    };
    void run(size_t index);
    int depth = 0;
    std::vector<Entry> entries;
    std::vector<Command> commands;
    std::map<QString, QMenu*> menus;
    std::map<QString, QAction*> actions;
    std::map<Image, QAction*> imageActions;
    std::map<QAction*, size_t> commandOf;
    QSet<QAction*> later;
    QSet<QAction*> levelDisabled;
};

} // namespace quillmar::gui
