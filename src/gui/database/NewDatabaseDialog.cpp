/*
 * Asks for the title and the sort order of a new database. Typing is cleaned at each edit by
 * textEdited, and the finished text is judged once more in apply before it is taken over. The
 * answer is filled just before the dialog accepts, so after Cancel it still holds its initial
 * values.
 */
#include "NewDatabaseDialog.h"

#include "database/Seeding.h"
#include "model/TreeText.h"
#include "platform/MessageBox.h"
#include "ports/Product.h"
#include "session/AddBranch.h"
#include "widgets/PictureList.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace quillmar::gui {

namespace {
// Shows a message with OK as its button.
void tell(const QString& image, const QString& title, const QString& message, QWidget* parent)
{
    shell::MessageRequest r;
    r.ok = true;
    r.image = image;
    r.title = title;
    r.message = message;
    MessageBox::ask(r, parent);
}
} // namespace

NewDatabaseDialog::NewDatabaseDialog(bool sortedByDefault, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmNewDocsTree"));
    setWindowTitle(QStringLiteral("Building A New ") + shell::ProductName() +
                   QStringLiteral(" Database"));
    if (parent)
        setWindowIcon(parent->windowIcon());
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    auto* picture = new QLabel(this);
    picture->setPixmap(PictureList::pixmap(QStringLiteral("Properties")));
    row->addWidget(picture, 0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    auto* label = new QLabel(QStringLiteral("&Description (the title of the new outline):"), this);
    DBDesc = new QLineEdit(this);
    DBDesc->setObjectName(QStringLiteral("DBDesc"));
    // The description becomes the title of the root, so it is held to the length limit of branch
    // titles.
    DBDesc->setMaxLength(outline::TreeText::kMaxTitleLength);
    label->setBuddy(DBDesc);
    chkSorted =
        new QCheckBox(QStringLiteral("Branches Will Be Sorted Alphabetically By Title"), this);
    chkSorted->setObjectName(QStringLiteral("chkSorted"));
    chkSorted->setChecked(sortedByDefault);
    column->addWidget(label);
    column->addWidget(DBDesc);
    column->addWidget(chkSorted);
    row->addLayout(column, 1);
    layout->addLayout(row);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* applyButton = new QPushButton(QStringLiteral("&Apply"), this);
    applyButton->setObjectName(QStringLiteral("cmdApply"));
    // As the default button it also answers the Enter key pressed in the description box.
    applyButton->setDefault(true);
    auto* cancelButton = new QPushButton(QStringLiteral("&Cancel"), this);
    cancelButton->setObjectName(QStringLiteral("cmdCancel"));
    buttons->addWidget(applyButton);
    buttons->addWidget(cancelButton);
    layout->addLayout(buttons);
    connect(DBDesc, &QLineEdit::textEdited, this, &NewDatabaseDialog::textEdited);
    connect(applyButton, &QPushButton::clicked, this, &NewDatabaseDialog::apply);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    setMinimumWidth(460);
}

void NewDatabaseDialog::textEdited(const QString& text)
{
    // The cleaned text equals the input when nothing was refused, and then the box is left
    // untouched to keep the cursor and the undo steps.
    const QString clean = RefuseReservedCharacters(text, this);
    if (clean != text) {
        // setText puts the cursor at the end, so its place is worked out first. Typing "|" into
        // "abcd" after "ab" gives "ab|cd" with the cursor at 3; one character is dropped, so it
        // returns to 2. setText does not emit textEdited, so this slot is not called again.
        const int cursor = DBDesc->cursorPosition() - int(text.size() - clean.size());
        DBDesc->setText(clean);
        DBDesc->setCursorPosition(std::max(0, cursor));
    }
}

void NewDatabaseDialog::apply()
{
    // A refused description leaves the dialog open with its text in place, ready to be corrected.
    if (const QString refusal = database::DescriptionRefusal(DBDesc->text()); !refusal.isEmpty()) {
        tell(QStringLiteral("Properties"), windowTitle(), refusal, this);
        DBDesc->setFocus();
        return;
    }
    result.description = DBDesc->text();
    result.sorted = chkSorted->isChecked();
    accept();
}

} // namespace quillmar::gui
