/*
 * Asks for one path to import from, typed or filled in by either of two choosers. The path field
 * is the single place the answer is kept: the choosers write into it, its change signal decides
 * whether Import can be pressed, and chosen() reads it back once the dialog has ended. The field
 * shows the platform's own separators, while the caller receives forward slashes. Whether a typed
 * path exists is not tested here.
 */
#include "ImportSourceDialog.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace quillmar::gui {

ImportSourceDialog::ImportSourceDialog(const shell::FileChoice& choice, QWidget* parent)
    : QDialog(parent), choice(choice)
{
    setObjectName(QStringLiteral("ImportSourceDialog"));
    setWindowTitle(choice.title);
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(QStringLiteral("Choose a CherryTree document (.ctb or .ctd) or a "
                                            "folder of Markdown files (.md). It comes in as one "
                                            "branch inside the selected branch."),
                             this);
    label->setWordWrap(true);
    layout->addWidget(label);
    auto* row = new QHBoxLayout;
    auto* pathLabel = new QLabel(QStringLiteral("&Document or folder:"), this);
    path = new QLineEdit(this);
    path->setObjectName(QStringLiteral("txtImportSource"));
    path->setMinimumWidth(360);
    pathLabel->setBuddy(path);
    row->addWidget(pathLabel);
    row->addWidget(path, 1);
    layout->addLayout(row);
    auto* choosers = new QHBoxLayout;
    auto* document = new QPushButton(QStringLiteral("Choose A D&ocument ..."), this);
    document->setObjectName(QStringLiteral("cmdChooseDocument"));
    auto* folder = new QPushButton(QStringLiteral("Choose A &Folder ..."), this);
    folder->setObjectName(QStringLiteral("cmdChooseFolder"));
    choosers->addWidget(document);
    choosers->addWidget(folder);
    choosers->addStretch(1);
    layout->addLayout(choosers);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    ok = buttons->button(QDialogButtonBox::Ok);
    ok->setText(QStringLiteral("&Import"));
    ok->setEnabled(false);
    layout->addWidget(buttons);
    // Runs for typing and for the choosers' setText alike. It trims as chosen() does, so a field
    // of blanks cannot be accepted and then come back as the empty string that stands for
    // cancelled.
    connect(path, &QLineEdit::textChanged, this,
            [this](const QString& text) { ok->setEnabled(!text.trimmed().isEmpty()); });
    connect(document, &QPushButton::clicked, this, &ImportSourceDialog::chooseDocument);
    connect(folder, &QPushButton::clicked, this, &ImportSourceDialog::chooseFolder);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

QString ImportSourceDialog::chosen() const
{
    // The result is Accepted only after Import, so text left in the field on Cancel is not handed
    // out. On Windows, " C:\Notes " comes back as "C:/Notes".
    return result() == QDialog::Accepted ? QDir::fromNativeSeparators(path->text().trimmed())
                                         : QString();
}

void ImportSourceDialog::chooseDocument()
{
    QFileDialog dialog(this, choice.title, choice.startFolder, choice.filter);
    dialog.setObjectName(QStringLiteral("OpenFileDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    // Cancelling the chooser keeps the path that was already in the field.
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        path->setText(QDir::toNativeSeparators(dialog.selectedFiles().constFirst()));
}

void ImportSourceDialog::chooseFolder()
{
    // The title is its own and no filter is passed, because those in choice are used for picking a
    // document; only the start folder is shared.
    QFileDialog dialog(this, QStringLiteral("Choose The Folder Of Markdown Files"),
                       choice.startFolder);
    dialog.setObjectName(QStringLiteral("OpenFolderDialog"));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        path->setText(QDir::toNativeSeparators(dialog.selectedFiles().constFirst()));
}

} // namespace quillmar::gui
