/*
 * Lets the user build a link from an address, a file or a branch, and returns it as an address and
 * a text. The address box and the branch list compete: a selected list row wins in href(), so
 * typing an address or picking a file clears the selection. The list is refilled through the
 * caller's function on each change of the filter, and each row carries its branch key as user
 * data.
 */
#include "LinkDialog.h"

#include "session/Documents.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace quillmar::gui {

namespace {
constexpr int kListed = 200; // branches listed at once; the filter finds the others
}

LinkDialog::LinkDialog(const QString& href, const QString& text,
                       std::function<std::vector<LinkBranch>(const QString&, int)> branches,
                       QWidget* parent)
    : QDialog(parent), branches(std::move(branches))
{
    setObjectName(QStringLiteral("frmLink"));
    setWindowTitle(QStringLiteral("Link"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    shown = new QLineEdit(text, this);
    shown->setObjectName(QStringLiteral("txtLinkText"));
    form->addRow(QStringLiteral("&Text:"), shown);
    auto* addressRow = new QHBoxLayout;
    address = new QLineEdit(this);
    address->setObjectName(QStringLiteral("txtLinkAddress"));
    address->setPlaceholderText(QStringLiteral("https://... or a file"));
    addressRow->addWidget(address, 1);
    auto* browse = new QPushButton(QStringLiteral("&File..."), this);
    browse->setObjectName(QStringLiteral("btnLinkFile"));
    browse->setAutoDefault(false);
    addressRow->addWidget(browse);
    form->addRow(QStringLiteral("&Address:"), addressRow);
    filter = new QLineEdit(this);
    filter->setObjectName(QStringLiteral("txtLinkBranchFilter"));
    filter->setPlaceholderText(QStringLiteral("Type to find a branch"));
    form->addRow(QStringLiteral("Or a &branch:"), filter);
    layout->addLayout(form);
    list = new QListWidget(this);
    list->setObjectName(QStringLiteral("lstLinkBranches"));
    list->setAccessibleName(QStringLiteral("Branches to link to"));
    layout->addWidget(list, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(filter, &QLineEdit::textChanged, this, [this] { fill(); });
    // textEdited fires only for the user's typing, not for setText, so filling the box from code
    // leaves the list alone. That is why the file button clears the selection itself.
    connect(address, &QLineEdit::textEdited, this, [this] { list->clearSelection(); });
    connect(list, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    connect(browse, &QPushButton::clicked, this, [this] {
        const QString file = QFileDialog::getOpenFileName(this, QStringLiteral("The Linked File"));
        if (!file.isEmpty()) {
            address->setText(file);
            list->clearSelection();
        }
    });
    // Offers the branch's own title as the link text, the last part of its path: "Garden ~ Apples"
    // gives "Apples". Text already there is kept. The item is null when the list has no current
    // row.
    connect(list, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
        if (item && shown->text().isEmpty())
            shown->setText(item->text().section(QStringLiteral(" ~ "), -1));
    });
    // Empty for any link that is not to a branch; only then is the address shown. A branch link is
    // instead found in the list by its key, which needs the fill() below to have run.
    const QString target = content::BranchLinkTarget(href);
    if (target.isEmpty())
        address->setText(href);
    fill();
    for (int i = 0; i < list->count() && !target.isEmpty(); ++i)
        if (list->item(i)->data(Qt::UserRole).toString() == target)
            list->setCurrentRow(i);
    resize(520, 420);
}

void LinkDialog::fill()
{
    list->clear();
    if (!branches)
        return;
    for (const LinkBranch& branch : branches(filter->text(), kListed)) {
        auto* item = new QListWidgetItem(branch.path, list);
        item->setData(Qt::UserRole, branch.key);
    }
}

QString LinkDialog::href() const
{
    // Clearing the selection does not clear the current item, so both are tested; otherwise a
    // branch picked earlier would override an address typed after it.
    if (const QListWidgetItem* item = list->currentItem(); item && item->isSelected())
        return content::BranchLinkScheme() + item->data(Qt::UserRole).toString();
    const QString typed = address->text().trimmed();
    // A Windows path such as C:/notes.txt parses as a URL with the one-letter scheme "c", so
    // schemes under two letters are treated as possible files, while https has five. Only an
    // existing file is converted, with a relative path made absolute; other text is returned as
    // typed, without outer blanks.
    if (!typed.isEmpty() && QUrl(typed).scheme().size() < 2 && QFileInfo::exists(typed))
        return QUrl::fromLocalFile(QFileInfo(typed).absoluteFilePath()).toString();
    return typed;
}

QString LinkDialog::text() const
{
    return shown->text();
}

} // namespace quillmar::gui
