/*
 * Asks for a branch's title and picture, for a new branch or an existing one as the request says.
 * Typing is filtered through RefuseReservedCharacters() and a picture click changes image, but
 * neither touches result. accept() fills result once the title is not empty, so a cancelled dialog
 * passes on nothing the user entered.
 */
#include "frmBranchTitle.h"

#include "frmNewDocsTree.h"
#include "outline/TreeText.h"
#include "shell/Product.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QToolBar>
#include <QVBoxLayout>

namespace quillmar::gui {

frmBranchTitle::frmBranchTitle(const shell::BranchTitleRequest& request, const std::vector<QIcon>& pictures,
                               QWidget* parent)
    : QDialog(parent), icons(pictures), image(request.image)
{
    setObjectName(QStringLiteral("frmBranchTitle"));
    const bool edit = request.mode == shell::BranchTitleRequest::Mode::Edit;
    setWindowTitle(edit ? QStringLiteral("Editing A Selection's Properties") : QStringLiteral("Creating A New Branch"));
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
    // The request's title is used only when editing; a new branch starts empty.
    txtSiteTitle = new QLineEdit(edit ? request.title : QString(), this);
    txtSiteTitle->setObjectName(QStringLiteral("txtSiteTitle"));
    txtSiteTitle->setMaxLength(outline::TreeText::kMaxTitleLength); // what the outline can store
    label->setBuddy(txtSiteTitle);
    row->addWidget(label);
    row->addWidget(txtSiteTitle, 1);
    layout->addLayout(row);

    IconToolbar = new QToolBar(this);
    IconToolbar->setObjectName(QStringLiteral("IconToolbar"));
    IconToolbar->setIconSize(QSize(20, 20));
    // Pictures are numbered from 1, so icons[0] is picture 1. The smaller count decides: 8 icons
    // and a pictureCount of 5 give five buttons.
    for (size_t i = 0; i < icons.size() && int(i) < request.pictureCount; ++i) {
        QAction* a = IconToolbar->addAction(icons[i], QStringLiteral("Picture %1").arg(i + 1));
        const int index = int(i + 1);
        connect(a, &QAction::triggered, this, [this, index] { choosePicture(index); });
    }
    layout->addWidget(IconToolbar);
    // When pictures cannot be chosen both are hidden, not left out: image keeps the request's
    // number and goes into result unchanged.
    SelectedImage->setVisible(request.selectableImages);
    IconToolbar->setVisible(request.selectableImages);
    // A number outside the icons, such as 0, leaves the label without a picture.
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
    connect(ok, &QPushButton::clicked, this, &frmBranchTitle::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(txtSiteTitle, &QLineEdit::textEdited, this, &frmBranchTitle::textEdited);
    txtSiteTitle->setFocus();
    txtSiteTitle->end(false);
    setMinimumWidth(request.selectableImages ? 560 : 420);
}

void frmBranchTitle::textEdited(const QString& text)
{
    const QString clean = RefuseReservedCharacters(text, this);
    if (clean != text) {
        // The caret moves back by the number of characters removed: 6 characters cut to 5 with the
        // caret at 4 put it at 3. setText() would leave it at the end; it does not emit
        // textEdited, so this method is not entered again.
        const int cursor = txtSiteTitle->cursorPosition() - int(text.size() - clean.size());
        txtSiteTitle->setText(clean);
        txtSiteTitle->setCursorPosition(std::max(0, cursor));
    }
}

// index counts from 1 and comes from a toolbar button, which exists only for an icon, so it is in
// range.
void frmBranchTitle::choosePicture(int index)
{
    image = index;
    SelectedImage->setPixmap(icons[size_t(index - 1)].pixmap(32, 32));
}

void frmBranchTitle::accept()
{
    if (txtSiteTitle->text().isEmpty()) {
        QMessageBox::information(this, shell::ProgramTitle(), QStringLiteral("Title must be supplied."));
        txtSiteTitle->setFocus();
        return;
    }
    // Filled before QDialog::accept(), which ends the dialog and lets the caller go on.
    result.title = txtSiteTitle->text();
    result.image = image;
    QDialog::accept();
}

void frmBranchTitle::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        reject();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace quillmar::gui
