/*
 * Asks for a branch's title and, when the request allows it, a picture from a grid of buttons; one
 * dialog serves both creating and editing. Each edit of the title is filtered as it is typed, and
 * a click on a picture goes through choosePicture, which keeps the choice in image. Only accept
 * copies the title and image into result, after the title has passed its check, so cancelling
 * leaves result untouched.
 */
#include "BranchTitleDialog.h"

#include "session/AddBranch.h"

#include "NewDatabaseDialog.h"
#include "model/TreeText.h"
#include "ports/Product.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace quillmar::gui {

BranchTitleDialog::BranchTitleDialog(const shell::BranchTitleRequest& request,
                                     const std::vector<QIcon>& pictures, QWidget* parent)
    : QDialog(parent), icons(pictures), image(request.image)
{
    setObjectName(QStringLiteral("frmBranchTitle"));
    const bool edit = request.mode == shell::BranchTitleRequest::Mode::Edit;
    setWindowTitle(edit ? QStringLiteral("Editing A Selection's Properties")
                        : QStringLiteral("Creating A New Branch"));
    if (parent)
        setWindowIcon(parent->windowIcon());
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    SelectedImage = new QLabel(this);
    SelectedImage->setObjectName(QStringLiteral("SelectedImage"));
    SelectedImage->setFixedSize(32, 32);
    SelectedImage->setScaledContents(true);
    row->addWidget(SelectedImage);
    auto* label = new QLabel(QStringLiteral("&Title ..."), this);
    // When creating, request.title is ignored and the field starts empty.
    txtSiteTitle = new QLineEdit(edit ? request.title : QString(), this);
    txtSiteTitle->setObjectName(QStringLiteral("txtSiteTitle"));
    txtSiteTitle->setMaxLength(outline::TreeText::kMaxTitleLength); // what the outline can store
    label->setBuddy(txtSiteTitle);
    row->addWidget(label);
    row->addWidget(txtSiteTitle, 1);
    layout->addLayout(row);

    auto* Label3 = new QLabel(
        QStringLiteral("You can choose this branch's Icon from the images below."), this);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setVisible(request.selectableImages);
    layout->addWidget(Label3);
    // One button per picture, in rows.
    IconToolbar = new QWidget(this);
    IconToolbar->setObjectName(QStringLiteral("IconToolbar"));
    auto* grid = new QGridLayout(IconToolbar);
    grid->setSpacing(1);
    constexpr int kPerRow = 18;
    // Stops at the shorter of the icon list and pictureCount, so every button has an icon behind
    // it.
    for (size_t i = 0; i < icons.size() && int(i) < request.pictureCount; ++i) {
        auto* button = new QToolButton(IconToolbar);
        // Picture numbers start at 1 while icons starts at 0. The nineteenth picture has i = 18,
        // which puts it in row 1, column 0.
        const int index = int(i + 1);
        button->setObjectName(QStringLiteral("Picture%1").arg(index));
        button->setIcon(icons[i]);
        button->setIconSize(QSize(16, 16));
        button->setAutoRaise(true);
        button->setToolTip(QStringLiteral("Picture %1").arg(index));
        connect(button, &QToolButton::clicked, this, [this, index] { choosePicture(index); });
        grid->addWidget(button, int(i) / kPerRow, int(i) % kPerRow);
    }
    layout->addWidget(IconToolbar);
    // The picture widgets are built even when they stay hidden; image then keeps the request's
    // value, and accept returns it unchanged.
    SelectedImage->setVisible(request.selectableImages);
    IconToolbar->setVisible(request.selectableImages);
    // An image number of 0 or beyond the list leaves the preview blank; number 3 shows icons[2].
    if (image >= 1 && size_t(image) <= icons.size())
        SelectedImage->setPixmap(icons[size_t(image - 1)].pixmap(32, 32));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("cmdOK"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("cmdCancel"));
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &BranchTitleDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // textEdited fires for the user's edits only, not for setText, so the correction made in the
    // slot does not call it again.
    connect(txtSiteTitle, &QLineEdit::textEdited, this, &BranchTitleDialog::textEdited);
    txtSiteTitle->setFocus();
    // Puts the cursor after the existing title without selecting it, so typing adds to the title
    // instead of replacing it.
    txtSiteTitle->end(false);
    setMinimumWidth(request.selectableImages ? 560 : 420);
}

void BranchTitleDialog::textEdited(const QString& text)
{
    const QString clean = RefuseReservedCharacters(text, this);
    if (clean != text) {
        // Worked out before setText, which moves the cursor to the end. With the cursor at 3 and
        // five characters cut to four, it goes back to 2.
        const int cursor = txtSiteTitle->cursorPosition() - int(text.size() - clean.size());
        txtSiteTitle->setText(clean);
        txtSiteTitle->setCursorPosition(std::max(0, cursor));
    }
}

void BranchTitleDialog::choosePicture(int index)
{
    // Asked before anything changes: any answer but Yes leaves both image and the preview alone.
    if (index == 90 &&
        QMessageBox::question(
            this, shell::ProgramTitle(),
            QStringLiteral("The image you have chosen is used to mark search results ... ") +
                QStringLiteral("are you sure you want to use this one?"),
            QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return; // the previous choice stays
    image = index;
    // index must lie between 1 and icons.size(); the buttons made in the constructor keep to that.
    SelectedImage->setPixmap(icons[size_t(index - 1)].pixmap(32, 32));
}

void BranchTitleDialog::accept()
{
    // An empty refusal means the title is allowed. Otherwise the return skips QDialog::accept, so
    // the dialog stays open with the text still there to correct.
    if (const QString refusal = editing::TitleRefusal(txtSiteTitle->text()); !refusal.isEmpty()) {
        QMessageBox::information(this, shell::ProgramTitle(), refusal);
        txtSiteTitle->setFocus();
        return;
    }
    // Filled before QDialog::accept, which closes the dialog and lets the caller go on.
    result.title = txtSiteTitle->text();
    result.image = image;
    QDialog::accept();
}

void BranchTitleDialog::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        reject();
        return;
    }
    // The base class turns Enter into a press of the default button, OK, so that key passes
    // through the title check too.
    QDialog::keyPressEvent(event);
}

} // namespace quillmar::gui
