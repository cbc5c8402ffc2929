/*
 * Answers the program's requests for user input by running modal widgets. Most methods build a
 * dialog on the stack, block in exec() and then read the outcome from the dialog before it goes
 * out of scope. File choosers attach to whichever modal dialog is active, the others to the owner
 * window. Plain file choices for opening and saving share runFileDialog(), while server and import
 * choices branch off earlier to their own dialogs.
 */
#include "QtDialogs.h"

#include "branches/BranchTitleDialog.h"
#include "database/NewDatabaseDialog.h"
#include "database/OpenDatabaseDialog.h"
#include "database/PasswordPrompt.h"
#include "database/PasswordsDialog.h"
#include "platform/MessageBox.h"
#include "ports/Product.h"
#include "protection/PassphraseDialog.h"
#include "search/ReplaceDialog.h"
#include "search/SearchCriteriaDialog.h"
#include "transfer/ImportSourceDialog.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QRegularExpression>

namespace quillmar::gui {

shell::MessageReply QtDialogs::showMessage(const shell::MessageRequest& request)
{
    return MessageBox::ask(request, owner);
}

void QtDialogs::showPlainMessage(const QString& text)
{
    QMessageBox box(QMessageBox::Information, shell::ProgramTitle(), text, QMessageBox::Ok, owner);
    box.setObjectName(QStringLiteral("PlainMessage"));
    box.exec();
}

namespace {

// The chosen file, or empty when the dialog was cancelled.
QString runFileDialog(QFileDialog& dialog, const shell::FileChoice& choice)
{
    // This is the suffix until the user switches the filter.
    dialog.setDefaultSuffix(choice.defaultExtension);
    // With several formats offered, a name typed without an ending takes the chosen one's.
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog](const QString& f) {
        // Takes the first ending in the filter text: "Text (*.txt *.log)" gives "txt". "All files
        // (*.*)" has no word after the dot, so the previous suffix stays.
        static const QRegularExpression firstEnding(QStringLiteral("\\*\\.(\\w+)"));
        const QRegularExpressionMatch m = firstEnding.match(f);
        if (m.hasMatch())
            dialog.setDefaultSuffix(m.captured(1));
    });
    if (!choice.fileName.isEmpty())
        dialog.selectFile(choice.fileName);
    // Cancelling and an empty selection both come back as an empty string, which callers of the
    // choosers must take as no choice.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

} // namespace

QWidget* QtDialogs::chooserParent() const
{
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    // The owner is a QPointer, so it reads as null once that window is destroyed and the chooser
    // then opens without a parent.
    return owner;
}

QString QtDialogs::chooseOpenFile(const shell::FileChoice& choice)
{
    // The server choice is tested first, so it wins when fileOrFolder is set too.
    if (choice.offerServer) {
        OpenDatabaseDialog dialog(choice, OpenDatabaseDialog::Purpose::Open, chooserParent());
        return dialog.exec() == QDialog::Accepted ? dialog.chosen() : QString();
    }
    if (choice.fileOrFolder) {
        ImportSourceDialog dialog(choice, chooserParent());
        // The result of exec() is not looked at: chosen() is read however the dialog closed, so
        // that dialog decides what a cancel returns. The passphrase, password, title, search,
        // replace and new database dialogs below work the same way.
        dialog.exec();
        return dialog.chosen();
    }
    QFileDialog dialog(chooserParent(), choice.title, choice.startFolder, choice.filter);
    dialog.setObjectName(QStringLiteral("OpenFileDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // Only a single file that already exists can be picked.
    dialog.setFileMode(QFileDialog::ExistingFile);
    return runFileDialog(dialog, choice);
}

QString QtDialogs::askPassphrase(const shell::PassphraseRequest& request)
{
    PassphraseDialog dialog(request, owner);
    dialog.exec();
    return dialog.takePassphrase();
}

QString QtDialogs::chooseSaveFile(const shell::FileChoice& choice)
{
    if (choice.offerServer) {
        // The same dialog class serves opening and creating; the purpose argument tells them
        // apart.
        OpenDatabaseDialog dialog(choice, OpenDatabaseDialog::Purpose::Create, chooserParent());
        return dialog.exec() == QDialog::Accepted ? dialog.chosen() : QString();
    }
    QFileDialog dialog(chooserParent(), choice.title, choice.startFolder, choice.filter);
    dialog.setObjectName(QStringLiteral("SaveFileDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // The program asks its own question about an existing file: one question, not two.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    return runFileDialog(dialog, choice);
}

} // namespace quillmar::gui

namespace quillmar::gui {

bool QtDialogs::runPasswordPrompt(const QString& databaseName,
                                  const std::function<bool(const QString&)>& tryPassword)
{
    // The prompt receives the check as a callback, so passwords are tried while it is open and
    // only the verdict, granted(), comes back to the caller.
    PasswordPrompt prompt(databaseName, tryPassword, owner);
    prompt.exec();
    return prompt.granted();
}

bool QtDialogs::runServerPasswordPrompt(const QString& address,
                                        const std::function<bool(const QString&)>& tryPassword)
{
    // Reuses the database prompt with a phrase in place of the database name, and a separate
    // object name tells the two apart.
    PasswordPrompt prompt(QStringLiteral("The database server login of ") + address, tryPassword,
                          owner);
    prompt.setObjectName(QStringLiteral("ServerPasswordPrompt"));
    prompt.exec();
    return prompt.granted();
}

shell::PasswordsDialogData QtDialogs::runPasswordsDialog(const shell::PasswordsDialogData& data)
{
    PasswordsDialog dialog(data, owner);
    dialog.exec();
    return dialog.result();
}

shell::BranchTitleAnswer QtDialogs::runBranchTitleDialog(const shell::BranchTitleRequest& request)
{
    // The pictures are fetched anew for each dialog, so changes to the set show up the next time;
    // without a source the dialog gets an empty list.
    BranchTitleDialog dialog(request, pictures ? pictures() : std::vector<QIcon>(), owner);
    dialog.exec();
    return dialog.answer();
}

shell::SearchDialogData QtDialogs::runSearchDialog(const shell::SearchDialogData& data)
{
    SearchCriteriaDialog dialog(data, owner);
    dialog.exec();
    return dialog.answer();
}

shell::ReplaceAnswer QtDialogs::runReplaceDialog()
{
    ReplaceDialog dialog(owner);
    dialog.exec();
    return dialog.answer();
}

shell::NewDatabaseAnswer QtDialogs::runNewDatabaseDialog(bool sortedByDefault)
{
    NewDatabaseDialog dialog(sortedByDefault, owner);
    dialog.exec();
    return dialog.answer();
}

} // namespace quillmar::gui
