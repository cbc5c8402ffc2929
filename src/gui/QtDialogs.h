#pragma once
// The Dialogs port with real widgets.

#include "ports/Dialogs.h"

#include <QIcon>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <vector>

namespace quillmar::gui {

class QtDialogs : public shell::Dialogs
{
public:
    // owner: the window the dialogs centre on; may be null.
    explicit QtDialogs(QWidget* owner = nullptr) : owner(owner) {}
    void setOwner(QWidget* widget) { owner = widget; }

    shell::MessageReply showMessage(const shell::MessageRequest& request) override;
    void showPlainMessage(const QString& text) override;
    QString chooseOpenFile(const shell::FileChoice& choice) override;
    QString askPassphrase(const shell::PassphraseRequest& request) override;
    QString chooseSaveFile(const shell::FileChoice& choice) override;
    bool runServerPasswordPrompt(const QString& address,
                                 const std::function<bool(const QString&)>& tryPassword) override;
    bool runPasswordPrompt(const QString& databaseName,
                           const std::function<bool(const QString&)>& tryPassword) override;
    shell::NewDatabaseAnswer runNewDatabaseDialog(bool sortedByDefault) override;
    shell::PasswordsDialogData runPasswordsDialog(const shell::PasswordsDialogData& data) override;
    shell::BranchTitleAnswer
    runBranchTitleDialog(const shell::BranchTitleRequest& request) override;
    shell::SearchDialogData runSearchDialog(const shell::SearchDialogData& data) override;
    shell::ReplaceAnswer runReplaceDialog() override;
    // The pictures the Branch Properties dialog offers: the outline's, asked for each time.
    void setPictureSource(std::function<std::vector<QIcon>()> source)
    {
        pictures = std::move(source);
    }

private:
    // A file chooser opened from a modal dialog (Preferences' "?") belongs to that dialog, so
    // that closing it gives the dialog back its focus, not the window behind.
    QWidget* chooserParent() const;
    QPointer<QWidget> owner;
    std::function<std::vector<QIcon>()> pictures;
};

} // namespace quillmar::gui
