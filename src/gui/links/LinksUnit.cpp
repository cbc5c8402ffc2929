#include "LinksUnit.h"

#include "model/NoteLinks.h"
#include "model/Outline.h"
#include "session/BranchLinks.h"
#include "session/Documents.h"
#include "window/CommandTable.h"

#include <QDockWidget>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMainWindow>
#include <QVBoxLayout>

namespace quillmar::gui {

namespace {

// Enter on an entry goes there, as a click does.
class LinkList : public QListWidget
{
public:
    using QListWidget::QListWidget;
    std::function<void(QListWidgetItem*)> chosen;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && currentItem() &&
            chosen) {
            chosen(currentItem());
            return;
        }
        QListWidget::keyPressEvent(event);
    }
};

} // namespace

LinksUnit::LinksUnit(const WindowParts& parts) : FeatureUnit(parts)
{
    dock = new QDockWidget(QStringLiteral("Links Here"), parts.window);
    dock->setObjectName(QStringLiteral("dockLinksHere"));
    auto* body = new QWidget(dock);
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(4, 4, 4, 4);
    heading = new QLabel(body);
    heading->setObjectName(QStringLiteral("lblLinksHere"));
    heading->setWordWrap(true);
    auto* links = new LinkList(body);
    links->chosen = [this](QListWidgetItem* item) { go(item); };
    list = links;
    list->setObjectName(QStringLiteral("lstLinksHere"));
    list->setAccessibleName(QStringLiteral("Branches that link here"));
    list->setWordWrap(true);
    list->setAlternatingRowColors(true);
    heading->setBuddy(list);
    layout->addWidget(heading);
    layout->addWidget(list, 1);
    dock->setWidget(body);
    parts.window->addDockWidget(Qt::RightDockWidgetArea, dock);
    dock->hide();
    connect(list, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { go(item); });
    connect(dock, &QDockWidget::visibilityChanged, this, [this](bool shown) {
        if (shown)
            refresh();
        this->parts.commands.refresh();
    });
}

void LinksUnit::addCommands(CommandTable& table)
{
    table.add({.menu = QStringLiteral("mEditor"),
               .order = 40,
               .name = QStringLiteral("mEditorLinksHere"),
               .caption = QStringLiteral("&Links Here (Branches Linking To This One)"),
               .keys = QKeySequence(QStringLiteral("Ctrl+Shift+B")),
               .checkable = true,
               .checked = [this] { return dock->isVisible(); },
               .run =
                   [this] {
                       dock->setVisible(!dock->isVisible());
                       if (dock->isVisible())
                           list->setFocus();
                   }});
}

void LinksUnit::nodeClicked(outline::Node*)
{
    refresh();
}

void LinksUnit::refresh()
{
    if (!dock->isVisible())
        return;
    list->clear();
    shell::Session& s = session();
    const outline::Node* node = s.currentNode;
    if (!node || !s.store.DBIsOpen) {
        heading->setText(QStringLiteral("No branch is shown."));
        return;
    }
    std::vector<links::Link> found;
    QString error;
    if (!links::LinksHere(s, node, &found, &error)) {
        heading->setText(QStringLiteral("The links could not be read: ") + error);
        return;
    }
    heading->setText(found.empty() ? QStringLiteral("No note links to '%1'.").arg(node->text())
                                   : QStringLiteral("%1 note%2 link%3 to '%4':")
                                         .arg(found.size())
                                         .arg(found.size() == 1 ? QString() : QStringLiteral("s"))
                                         .arg(found.size() == 1 ? QStringLiteral("s") : QString())
                                         .arg(node->text()));
    for (const links::Link& link : found) {
        auto* item = new QListWidgetItem(link.context.isEmpty()
                                             ? link.path
                                             : link.path + QStringLiteral("\n    ") + link.context,
                                         list);
        item->setData(Qt::UserRole, link.key);
        item->setToolTip(link.path);
    }
    if (list->count() > 0)
        list->setCurrentRow(0);
}

void LinksUnit::go(QListWidgetItem* item)
{
    if (!item)
        return;
    content::FollowLink(session(),
                        content::BranchLinkScheme() + item->data(Qt::UserRole).toString());
}

} // namespace quillmar::gui
