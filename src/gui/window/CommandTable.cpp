/*
 * Collects the commands and menu entries features add, builds the menus and toolbar images from
 * them, and keeps their state current. addMenu, addSeparator and add only store; build creates the
 * actions, so entries must be added before it. A menu entry calls run directly, a toolbar image
 * goes through click first, and run asks the guards, calls the command and refreshes. refresh
 * walks commandOf, which leads from an action to its command's index, and sets what the command's
 * callbacks report.
 */
#include "CommandTable.h"

#include "widgets/PictureList.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <algorithm>

namespace quillmar::gui {

CommandTable::CommandTable(QObject* parent) : QObject(parent) {}

// The parent is matched by name in build, so a submenu may be added before its parent. An empty
// parent puts the menu on the menu bar.
void CommandTable::addMenu(const QString& parent, int order, const QString& name,
                           const QString& caption)
{
    entries.push_back({Entry::Kind::Menu, parent, order, name, caption});
}

void CommandTable::addSeparator(const QString& menu, int order, const QString& name)
{
    entries.push_back({Entry::Kind::Separator, menu, order, name, QString()});
}

void CommandTable::add(Command command)
{
    // commands.size() is the index the command is about to get, so the entry has to be stored
    // before the push_back, which also moves the strings away. A command with no menu gets no
    // entry and can show only as a toolbar image.
    if (!command.menu.isEmpty())
        entries.push_back({Entry::Kind::Command, command.menu, command.order, command.name,
                           command.caption, commands.size()});
    commands.push_back(std::move(command));
}

void CommandTable::build(QMenuBar* bar, QToolBar* upper, QToolBar* lower)
{
    // Entries of one menu in their order; equal orders keep the order they were added in.
    auto childrenOf = [this](const QString& parent) {
        std::vector<const Entry*> list;
        for (const Entry& e : entries)
            if (e.parent == parent)
                list.push_back(&e);
        std::stable_sort(list.begin(), list.end(),
                         [](const Entry* a, const Entry* b) { return a->order < b->order; });
        return list;
    };
    // A std::function, not auto, because the lambda calls itself for submenus.
    std::function<void(QMenu*, const QString&)> fill = [&](QMenu* menu, const QString& name) {
        for (const Entry* e : childrenOf(name)) {
            switch (e->kind) {
            case Entry::Kind::Menu: {
                QMenu* sub = menu->addMenu(e->caption);
                sub->setObjectName(e->name);
                sub->menuAction()->setObjectName(e->name);
                menus[e->name] = sub;
                fill(sub, e->name);
                break;
            }
            case Entry::Kind::Separator: {
                QAction* s = menu->addSeparator();
                // Only a named separator is recorded, so that action can find it.
                if (!e->name.isEmpty()) {
                    s->setObjectName(e->name);
                    actions[e->name] = s;
                }
                break;
            }
            case Entry::Kind::Command: {
                const Command& c = commands[e->command];
                QAction* a = menu->addAction(c.caption);
                a->setObjectName(c.name);
                a->setShortcut(c.keys);
                a->setCheckable(c.checkable);
                a->setVisible(c.menuVisible);
                actions[c.name] = a;
                commandOf[a] = e->command;
                const size_t index = e->command;
                // A command with nothing to run goes into later, which keeps it disabled on each
                // refresh.
                if (c.run)
                    connect(a, &QAction::triggered, this, [this, index] { run(index); });
                else
                    later.insert(a);
                break;
            }
            }
        }
    };
    for (const Entry* e : childrenOf(QString())) {
        QMenu* menu = bar->addMenu(e->caption);
        menu->setObjectName(e->name);
        menu->menuAction()->setObjectName(e->name);
        menus[e->name] = menu;
        fill(menu, e->name);
    }

    std::vector<size_t> withImages;
    for (size_t i = 0; i < commands.size(); ++i)
        if (commands[i].image)
            withImages.push_back(i);
    // Sorted by row, then by order within the row; equal pairs keep the order they were added in.
    std::stable_sort(withImages.begin(), withImages.end(), [this](size_t a, size_t b) {
        const ToolbarImage& x = *commands[a].image;
        const ToolbarImage& y = *commands[b].image;
        return std::pair(x.row, x.order) < std::pair(y.row, y.order);
    });
    for (size_t i : withImages) {
        const ToolbarImage& entry = *commands[i].image;
        QToolBar* toolbar = entry.row == 1 ? upper : lower;
        QAction* a = toolbar->addAction(PictureList::icon(entry.picture), entry.tooltip);
        a->setObjectName(QStringLiteral("Image1_%1").arg(int(entry.image)));
        a->setToolTip(entry.tooltip);
        a->setVisible(entry.visible);
        imageActions[entry.image] = a;
        // A command with both a menu entry and an image now has two actions here, both leading to
        // the same index.
        commandOf[a] = i;
        const Image image = entry.image;
        connect(a, &QAction::triggered, this, [this, image] { click(image); });
        // An image whose tooltip follows the state is named by it too (a screen reader reads
        // the text), not by the tooltip it started with.
        connect(a, &QAction::changed, this, [a] {
            // setText makes the action emit changed again; by then text and tooltip are equal, so
            // the test ends the loop.
            if (a->text() != a->toolTip())
                a->setText(a->toolTip());
        });
        if (!commands[i].run)
            later.insert(a);
    }
    Q_EMIT built();
}

// Separators and commands are looked up before menus, so they win if a menu has the same name. An
// unknown name, or a call before build, gives null.
QAction* CommandTable::action(const QString& name) const
{
    const auto it = actions.find(name);
    if (it != actions.end())
        return it->second;
    const auto m = menus.find(name);
    return m != menus.end() ? m->second->menuAction() : nullptr;
}

QAction* CommandTable::image(Image image) const
{
    const auto it = imageActions.find(image);
    return it != imageActions.end() ? it->second : nullptr;
}

QMenu* CommandTable::menu(const QString& name) const
{
    const auto it = menus.find(name);
    return it != menus.end() ? it->second : nullptr;
}

void CommandTable::refresh()
{
    // With no hasOutline callback set, an outline is taken to be there.
    const bool outline = !hasOutline || hasOutline();
    for (const auto& [a, index] : commandOf) {
        const Command& c = commands[index];
        // Tells the command's image from its menu entry. The outline condition applies only to the
        // image, the visible and text callbacks only to the menu entry.
        const bool isImage = c.image && image(c.image->image) == a;
        bool on = !later.contains(a) && !levelDisabled.contains(a) && (!c.enabled || c.enabled());
        if (isImage && !c.withoutOutline)
            on = on && outline;
        a->setEnabled(on);
        // setChecked does not emit triggered, so updating the mark does not run the command.
        if (c.checkable && c.checked)
            a->setChecked(c.checked());
        if (c.visible && !isImage)
            a->setVisible(c.visible());
        if (c.text && !isImage)
            a->setText(c.text());
    }
    // Submenus the control set closes.
    for (const auto& [name, menu] : menus)
        if (levelDisabled.contains(menu->menuAction()))
            menu->menuAction()->setEnabled(false);
    Q_EMIT refreshed();
}

// The old and the new set are compared, so levelDisabled may be replaced only after the loop. Just
// the submenus open again here; command actions wait for the next refresh. The null that action
// gives for an unknown name is dropped from the set.
void CommandTable::setLevelDisabled(const QSet<QAction*>& actions)
{
    // Submenus the previous control set closed open again unless this one closes them too.
    for (const auto& [name, menu] : menus)
        if (levelDisabled.contains(menu->menuAction()) && !actions.contains(menu->menuAction()))
            menu->menuAction()->setEnabled(true);
    levelDisabled = actions;
    levelDisabled.remove(nullptr);
}

// Runs the first command that carries this image and stops there. The results guard is asked
// before the outline is tested, so it is the refusal that counts when both apply.
void CommandTable::click(Image image)
{
    for (size_t i = 0; i < commands.size(); ++i) {
        const Command& c = commands[i];
        if (!c.image || c.image->image != image)
            continue;
        if (c.refusedWhileResults && resultsGuard && resultsGuard())
            return;
        if (!c.withoutOutline && hasOutline && !hasOutline())
            return;
        run(i);
        return;
    }
}

void CommandTable::run(size_t index)
{
    // A copy: the command may rebuild what the table points at (never the table itself).
    const std::function<void()> command = commands[index].run;
    if (!command)
        return;
    if (commands[index].refusedWhileResults && resultsGuard && resultsGuard())
        return;
    if (workGuard && workGuard())
        return;
    // Counts nested runs: a command that starts another through the table raises it to 2 until the
    // inner one returns.
    ++depth;
    command();
    --depth;
    // Qt flips a checkable entry on the click itself, before the command runs; this sets the mark
    // back to what checked reports.
    refresh();
}

} // namespace quillmar::gui
