/*
 * Lets the user set a branch's title, picture and linked document, for a new branch or an existing
 * one. The constructor builds the form from the request and shows only the parts that request
 * allows. Edits stay in the widgets and in the chosen picture number until accept() has checked
 * the title and copied everything into the result; rejecting skips that copy. Picture numbers
 * count from 1 throughout, while the icon list counts from 0.
 */
#include "BranchTitleDialog.h"

#include "session/AddBranch.h"
#include "session/Documents.h"

#include "model/TreeText.h"
#include "platform/MessageBox.h"
#include "ports/Product.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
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
    // Only editing fills in the requested title; a new branch starts with an empty one.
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
    // Stops at the shorter of the icon list and the requested count, so each button has an icon
    // behind it and choosePicture() can index the list without a check.
    for (size_t i = 0; i < icons.size() && int(i) < request.pictureCount; ++i) {
        auto* button = new QToolButton(IconToolbar);
        const int index = int(i + 1);
        button->setObjectName(QStringLiteral("Picture%1").arg(index));
        button->setIcon(icons[i]);
        button->setIconSize(QSize(16, 16));
        button->setAutoRaise(true);
        button->setToolTip(QStringLiteral("Picture %1").arg(index));
        // The number is captured by value, so each button keeps its own.
        connect(button, &QToolButton::clicked, this, [this, index] { choosePicture(index); });
        // With 18 to a row, i = 20 lands in row 1, column 2, and its button is Picture21.
        grid->addWidget(button, int(i) / kPerRow, int(i) % kPerRow);
    }
    layout->addWidget(IconToolbar);
    SelectedImage->setVisible(request.selectableImages);
    IconToolbar->setVisible(request.selectableImages);
    // A number outside the list shows no picture, yet it is kept and returned unless the user
    // picks another.
    if (image >= 1 && size_t(image) <= icons.size())
        SelectedImage->setPixmap(icons[size_t(image - 1)].pixmap(32, 32));

    // The linked document: what the favorites' tray menu and "Open Linked Document" open.
    auto* document = new QGroupBox(QStringLiteral("Linked document"), this);
    document->setObjectName(QStringLiteral("fmeLinkedDocument"));
    auto* form = new QGridLayout(document);
    txtDocumentLocation = new QLineEdit(request.documentLocation, document);
    txtDocumentLocation->setObjectName(QStringLiteral("txtDocumentLocation"));
    txtDocumentLocation->setPlaceholderText(QStringLiteral("A folder, or a web address"));
    auto* locationLabel = new QLabel(QStringLiteral("&Location ..."), document);
    locationLabel->setBuddy(txtDocumentLocation);
    txtDocumentDescription = new QLineEdit(request.documentDescription, document);
    txtDocumentDescription->setObjectName(QStringLiteral("txtDocumentDescription"));
    txtDocumentDescription->setPlaceholderText(
        QStringLiteral("The file's name, or \"Document Folder\""));
    auto* descriptionLabel = new QLabel(QStringLiteral("&Document ..."), document);
    descriptionLabel->setBuddy(txtDocumentDescription);
    auto* browseButton = new QToolButton(document);
    browseButton->setObjectName(QStringLiteral("cmdBrowse"));
    browseButton->setText(QStringLiteral("&Browse..."));
    // A click opens the menu directly; the button has no action of its own.
    browseButton->setPopupMode(QToolButton::InstantPopup);
    auto* browseMenu = new QMenu(browseButton);
    browseMenu->addAction(QStringLiteral("A &File ..."), this, [this] { browse(false); });
    browseMenu->addAction(QStringLiteral("A F&older ..."), this, [this] { browse(true); });
    browseButton->setMenu(browseMenu);
    form->addWidget(locationLabel, 0, 0);
    form->addWidget(txtDocumentLocation, 0, 1);
    form->addWidget(browseButton, 0, 2);
    form->addWidget(descriptionLabel, 1, 0);
    form->addWidget(txtDocumentDescription, 1, 1, 1, 2);
    // Hidden fields still hold the request's values, so accept() hands location and description
    // back, trimmed, even when the user never saw them.
    document->setVisible(edit && request.offerDocument);
    layout->addWidget(document);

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
    // textEdited fires for the user's edits only, so the setText() in the handler does not call it
    // again.
    connect(txtSiteTitle, &QLineEdit::textEdited, this, &BranchTitleDialog::textEdited);
    txtSiteTitle->setFocus();
    // Puts the cursor at the end with nothing selected, so typing adds to an existing title
    // instead of replacing it.
    txtSiteTitle->end(false);
    setMinimumWidth(request.selectableImages ? 560 : 420);
}

void BranchTitleDialog::textEdited(const QString& text)
{
    const QString clean = RefuseReservedCharacters(text, this);
    if (clean != text) {
        // setText() moves the cursor to the end, so the position is worked out first, less the
        // characters dropped. If five characters become four with the cursor at 3, it returns to
        // 2, where the refused character was typed.
        const int cursor = txtSiteTitle->cursorPosition() - int(text.size() - clean.size());
        txtSiteTitle->setText(clean);
        txtSiteTitle->setCursorPosition(std::max(0, cursor));
    }
}

void BranchTitleDialog::choosePicture(int index)
{
    // Picture 90 needs a confirmation; any answer but Yes leaves both the number and the preview
    // untouched.
    if (index == 90 &&
        QMessageBox::question(
            this, shell::ProgramTitle(),
            QStringLiteral("The image you have chosen is used to mark search results ... ") +
                QStringLiteral("are you sure you want to use this one?"),
            QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return; // the previous choice stays
    image = index;
    SelectedImage->setPixmap(icons[size_t(index - 1)].pixmap(32, 32));
}

void BranchTitleDialog::browse(bool folder)
{
    const QString start = txtDocumentLocation->text();
    if (folder) {
        const QString chosen =
            QFileDialog::getExistingDirectory(this, QStringLiteral("The Linked Folder"), start);
        // Cancelling the chooser gives an empty path, and both fields keep what they had.
        if (chosen.isEmpty())
            return;
        txtDocumentLocation->setText(QDir::toNativeSeparators(chosen));
        // For a folder the location is the folder itself, and a fixed word takes the place of a
        // file name.
        txtDocumentDescription->setText(content::DocumentFolderWord());
        return;
    }
    const QString chosen =
        QFileDialog::getOpenFileName(this, QStringLiteral("The Linked Document"), start);
    if (chosen.isEmpty())
        return;
    const QFileInfo file(chosen);
    // A file is split over the two fields: /home/docs/plan.txt gives the location /home/docs and
    // the description plan.txt. Choosing again therefore starts from the folder.
    txtDocumentLocation->setText(QDir::toNativeSeparators(file.absolutePath()));
    txtDocumentDescription->setText(file.fileName());
}

void BranchTitleDialog::accept()
{
    // An empty refusal means the title is acceptable. Otherwise the reason is shown and the dialog
    // stays open with its fields intact and the focus back on the title.
    if (const QString refusal = editing::TitleRefusal(txtSiteTitle->text()); !refusal.isEmpty()) {
        QMessageBox::information(this, shell::ProgramTitle(), refusal);
        txtSiteTitle->setFocus();
        return;
    }
    result.title = txtSiteTitle->text();
    result.image = image;
    result.documentLocation = txtDocumentLocation->text().trimmed();
    result.documentDescription = txtDocumentDescription->text().trimmed();
    // Must come last: it ends exec(), after which the caller reads the answer.
    QDialog::accept();
}

void BranchTitleDialog::keyPressEvent(QKeyEvent* event)
{
    // Escape leaves through reject(), so the result is not filled in.
    if (event->key() == Qt::Key_Escape) {
        reject();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace quillmar::gui
