/*
 * Edits the passwords of the four access levels and the Reader's privileges on a copy of the data
 * passed in. The constructor builds the boxes from that copy's source, and finish reads them back
 * into the copy together with the chosen action. Arrays tie the two together by position: 0 to 3
 * stand for Owner, Author, Contributor and Reader in both methods, so their order must change in
 * both or in neither.
 */
#include "PasswordsDialog.h"

#include "widgets/PictureList.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace quillmar::gui {

PasswordsDialog::PasswordsDialog(const shell::PasswordsDialogData& data, QWidget* parent)
    : QDialog(parent), values(data)
{
    setObjectName(QStringLiteral("PassWords"));
    setWindowTitle(data.caption);
    if (parent)
        setWindowIcon(parent->windowIcon());
    auto* layout = new QVBoxLayout(this);
    auto* frame = new QGroupBox(QStringLiteral("Database Password Protection"), this);
    auto* frameLayout = new QVBoxLayout(frame);
    auto* top = new QHBoxLayout;
    auto* picture = new QLabel(frame);
    picture->setPixmap(PictureList::pixmap(QStringLiteral("Password")));
    top->addWidget(picture, 0, Qt::AlignTop);
    auto* warning =
        new QLabel(QStringLiteral("Warning ... You must remember your password.  You will not be "
                                  "able to open this database without the valid password !!"),
                   frame);
    warning->setWordWrap(true);
    top->addWidget(warning, 1);
    frameLayout->addLayout(top);
    // The note is shown for a protected database alone, because with no stored passwords an empty
    // box has nothing to keep.
    if (data.isProtected) {
        auto* note =
            new QLabel(QStringLiteral("The stored passwords cannot be shown. A box left empty "
                                      "keeps the password stored for its level; tick "
                                      "\"Remove\" beside it to remove that password."),
                       frame);
        note->setWordWrap(true);
        frameLayout->addWidget(note);
    }
    auto* form = new QFormLayout;
    const char* labels[4] = {
        "Password required for Owner Access", "Password required for Author Access",
        "Password required for Contributor Access", "Password required for Reader Access"};
    const QString initial[4] = {data.form.owner, data.form.author, data.form.contributor,
                                data.form.reader};
    for (int i = 0; i < 4; ++i) {
        PassWord[i] = new QLineEdit(initial[i], frame);
        PassWord[i]->setObjectName(QStringLiteral("PassWord%1").arg(i));
        PassWord[i]->setEchoMode(QLineEdit::Password);
        // The Owner's row gets no "Remove" box, and on an unprotected database no row does. Those
        // rows are finished here, and finish has to cope with the missing check boxes.
        if (i == 0 || !data.isProtected) {
            form->addRow(QString::fromLatin1(labels[i]), PassWord[i]);
            continue;
        }
        // The lower levels' stored passwords are kept unless removed on purpose.
        auto* row = new QHBoxLayout;
        row->addWidget(PassWord[i], 1);
        // Owner has no such box, so these are numbered one lower than the passwords: Author is
        // password 1 and box 0, Reader password 3 and box 2.
        RemoveLevel[i - 1] = new QCheckBox(QStringLiteral("Remove"), frame);
        static const char* names[3] = {"RemoveAuthor", "RemoveContributor", "RemoveReader"};
        RemoveLevel[i - 1]->setObjectName(QString::fromLatin1(names[i - 1]));
        // Ticking clears and locks the password box, so a level cannot be reported with both a new
        // password and a removal. Unticking unlocks it, but the cleared text does not come back.
        // The box pointer is copied into the lambda, because i has moved on by the time it runs.
        connect(RemoveLevel[i - 1], &QCheckBox::toggled, PassWord[i], [box = PassWord[i]](bool on) {
            box->setEnabled(!on);
            if (on)
                box->clear();
        });
        row->addWidget(RemoveLevel[i - 1]);
        form->addRow(QString::fromLatin1(labels[i]), row);
    }
    frameLayout->addLayout(form);
    layout->addWidget(frame);

    auto* privileges = new QGroupBox(QStringLiteral("Reader Special Priviledges"), this);
    auto* privLayout = new QVBoxLayout(privileges);
    const char* privLabels[4] = {"Printing", "Copying To Clipboard", "Insert Into Word Documents",
                                 "Sending Notes as eMail"};
    // The same order as the labels above and as the reads from Priv in finish: print, copy, word,
    // email.
    const bool privValues[4] = {data.form.print, data.form.copy, data.form.word, data.form.email};
    for (int i = 0; i < 4; ++i) {
        Priv[i] = new QCheckBox(QString::fromLatin1(privLabels[i]), privileges);
        Priv[i]->setObjectName(QStringLiteral("Priv%1").arg(i));
        Priv[i]->setChecked(privValues[i]);
        privLayout->addWidget(Priv[i]);
    }
    layout->addWidget(privileges);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* apply = new QPushButton(QStringLiteral("&Apply"), this);
    apply->setObjectName(QStringLiteral("ApplyButton"));
    apply->setDefault(true);
    auto* remove = new QPushButton(QStringLiteral("&Remove"), this);
    remove->setObjectName(QStringLiteral("Remove"));
    // Removing the protection makes sense just when there is some; this button concerns the whole
    // database, unlike the "Remove" boxes of the single levels.
    remove->setEnabled(data.isProtected);
    auto* cancel = new QPushButton(QStringLiteral("&Cancel"), this);
    cancel->setObjectName(QStringLiteral("Cancel"));
    buttons->addWidget(apply);
    buttons->addWidget(remove);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(apply, &QPushButton::clicked, this,
            [this] { finish(shell::PasswordsDialogData::Action::Apply); });
    connect(remove, &QPushButton::clicked, this,
            [this] { finish(shell::PasswordsDialogData::Action::Remove); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Cancel is set in advance, because Cancel, Escape and closing the window do not pass through
    // finish. Apply and Remove overwrite it there.
    values.action = shell::PasswordsDialogData::Action::Cancel;
    PassWord[0]->setFocus();
}

// Both buttons end in accept(), so the stored action, not the dialog's result code, tells Apply
// from Remove.
void PasswordsDialog::finish(shell::PasswordsDialogData::Action action)
{
    values.action = action;
    values.form.owner = PassWord[0]->text();
    values.form.author = PassWord[1]->text();
    values.form.contributor = PassWord[2]->text();
    values.form.reader = PassWord[3]->text();
    // The pointer is tested first, as the box exists just for a protected database; without it the
    // flag is false. An empty password with the flag false thus differs from one with the flag
    // true: the first keeps the stored password, the second asks for its removal.
    values.form.removeAuthor = RemoveLevel[0] && RemoveLevel[0]->isChecked();
    values.form.removeContributor = RemoveLevel[1] && RemoveLevel[1]->isChecked();
    values.form.removeReader = RemoveLevel[2] && RemoveLevel[2]->isChecked();
    values.form.print = Priv[0]->isChecked();
    values.form.copy = Priv[1]->isChecked();
    values.form.word = Priv[2]->isChecked();
    values.form.email = Priv[3]->isChecked();
    accept();
}

} // namespace quillmar::gui
