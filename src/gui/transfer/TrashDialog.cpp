/*
 * Lists the entries it is given, one row each, and lets the user pick one. Each row carries its
 * entry's id, which chosenId() reads back from the current row after the dialog has closed.
 * Nothing is restored or sorted here: the caller supplies the entries newest first and acts on the
 * id.
 */
#include "TrashDialog.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace quillmar::gui {

TrashDialog::TrashDialog(const QList<trash::Entry>& entries, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmTrash"));
    setWindowTitle(QStringLiteral("Restore A Deleted Branch"));
    if (parent)
        setWindowIcon(parent->windowIcon());
    auto* layout = new QVBoxLayout(this);
    // The empty case has its own text without a mnemonic, since there is no row to jump to.
    auto* label = new QLabel(
        entries.isEmpty()
            ? QStringLiteral("No branch deleted from this database is kept for restoring.")
            : QStringLiteral("&Deleted branches, the newest first. The one you choose comes back "
                             "where it was."),
        this);
    layout->addWidget(label);
    list = new QTreeWidget(this);
    list->setObjectName(QStringLiteral("lstDeleted"));
    list->setRootIsDecorated(false);
    list->setHeaderLabels({QStringLiteral("Title"), QStringLiteral("Where it was"),
                           QStringLiteral("Deleted"), QStringLiteral("Branches")});
    const QLocale locale;
    for (const trash::Entry& e : entries) {
        auto* item = new QTreeWidgetItem(
            list, {e.title, e.path, locale.toString(e.time.toLocalTime(), QLocale::ShortFormat),
                   QString::number(e.branches)});
        // The id is stored on column 0, and chosenId() must read the same column and role.
        item->setData(0, Qt::UserRole, e.id);
        item->setToolTip(1, e.path);
    }
    list->header()->setSectionResizeMode(1, QHeaderView::Stretch);
    label->setBuddy(list);
    // Preselecting the first row means Restore has a choice from the start. With no entries
    // nothing is current and Restore is disabled below.
    if (!entries.isEmpty())
        list->setCurrentItem(list->topLevelItem(0));
    layout->addWidget(list, 1);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* restore =
        buttons->addButton(QStringLiteral("&Restore"), QDialogButtonBox::AcceptRole);
    restore->setObjectName(QStringLiteral("cmdRestore"));
    restore->setEnabled(!entries.isEmpty());
    buttons->addButton(QDialogButtonBox::Cancel);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Activating a row, by a double click or Enter depending on the platform, counts as pressing
    // Restore.
    connect(list, &QTreeWidget::itemActivated, this, [this] { accept(); });
    resize(640, 360);
}

// Reports the current row whatever way the dialog ended, so the caller has to check for acceptance
// first.
int TrashDialog::chosenId() const
{
    const QTreeWidgetItem* item = list->currentItem();
    return item ? item->data(0, Qt::UserRole).toInt() : 0;
}

} // namespace quillmar::gui
