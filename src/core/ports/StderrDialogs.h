#pragma once
// Dialogs for programs without a window (the command-line tool, build tools, benchmarks):
// every message goes to stderr, questions are answered "Yes" (or from a queue), file
// choosers and forms are cancelled, the password prompt tries one given password.

#include "Dialogs.h"

#include <QStringList>
#include <deque>
#include <functional>
#include <optional>

namespace quillmar::shell {

class StderrDialogs : public Dialogs
{
public:
    // Answers given in turn to the questions a command asks; with none left, "Yes".
    std::deque<QString> answers;
    MessageReply showMessage(const MessageRequest& request) override;
    void showPlainMessage(const QString& text) override;
    QString chooseOpenFile(const FileChoice&) override { return QString(); }
    // Never typed here: the command line takes a passphrase from a file.
    QString askPassphrase(const PassphraseRequest&) override { return QString(); }
    QString chooseSaveFile(const FileChoice&) override { return QString(); }
    // Tries the given password once; without one the prompt is closed.
    bool runPasswordPrompt(const QString&,
                           const std::function<bool(const QString&)>& tryPassword) override
    {
        return password.has_value() && tryPassword(*password);
    }
    NewDatabaseAnswer runNewDatabaseDialog(bool) override { return {}; }
    PasswordsDialogData runPasswordsDialog(const PasswordsDialogData&) override { return {}; }
    SearchDialogData runSearchDialog(const SearchDialogData& data) override { return data; }
    ReplaceAnswer runReplaceDialog() override
    {
        return {QStringLiteral("Cancel"), QStringLiteral("Cancel")};
    }
    BranchTitleAnswer runBranchTitleDialog(const BranchTitleRequest&) override { return {}; }
    QStringList shown;
    std::optional<QString> password;
};

} // namespace quillmar::shell
