#pragma once
// The scripted UI double: queued answers for the dialogs, and a record of everything shown,
// so a test asserts the exact texts the user sees.

#include "ports/Clock.h"
#include "ports/Desktop.h"
#include "ports/Dialogs.h"
#include "ports/StatusDisplay.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>

namespace quillmar::test {

struct ShownMessage
{
    shell::MessageRequest request;
    QString answer;
};

class ScriptedDialogs : public shell::Dialogs
{
public:
    // Answers are taken in order; with none queued, OK-only messages answer "OK", questions
    // answer "Yes" — and the test can still read what was asked.
    void queueAnswer(const QString& answer, const QString& inputText = {});
    void queueFile(const QString& path) { files.push_back(path); }

    shell::MessageReply showMessage(const shell::MessageRequest& request) override;
    void showPlainMessage(const QString& text) override { plainMessages << text; }
    QString chooseOpenFile(const shell::FileChoice& choice) override;
    // Passphrases are taken in order; none queued: cancelled.
    QString askPassphrase(const shell::PassphraseRequest& request) override
    {
        passphraseRequests << request.title;
        if (passphrases.empty())
            return QString();
        const QString p = passphrases.front();
        passphrases.pop_front();
        return p;
    }
    std::deque<QString> passphrases;
    QStringList passphraseRequests;
    QString chooseSaveFile(const shell::FileChoice& choice) override;
    // Types the queued passwords in turn; with none left the prompt is closed.
    bool runServerPasswordPrompt(const QString& address,
                                 const std::function<bool(const QString&)>& tryPassword) override;
    bool runPasswordPrompt(const QString& databaseName,
                           const std::function<bool(const QString&)>& tryPassword) override;
    void queuePassword(const QString& password) { passwords.push_back(password); }
    shell::NewDatabaseAnswer runNewDatabaseDialog(bool sortedByDefault) override
    {
        newDatabaseSortedDefault = sortedByDefault;
        return newDatabaseAnswer;
    }
    shell::NewDatabaseAnswer newDatabaseAnswer;
    // Answers of the Passwords dialog, in turn; with none left it is cancelled.
    shell::PasswordsDialogData runPasswordsDialog(const shell::PasswordsDialogData& data) override
    {
        passwordsShown << data;
        if (passwordsAnswers.empty())
            return {};
        shell::PasswordsDialogData answer = passwordsAnswers.front();
        passwordsAnswers.pop_front();
        return answer;
    }
    std::deque<shell::PasswordsDialogData> passwordsAnswers;
    // Answers of the Branch Properties dialog, in turn; with none left it is cancelled.
    shell::BranchTitleAnswer runBranchTitleDialog(const shell::BranchTitleRequest& request) override
    {
        branchRequests << request;
        if (branchAnswers.empty())
            return {};
        shell::BranchTitleAnswer a = branchAnswers.front();
        branchAnswers.pop_front();
        return a;
    }
    void queueBranchTitle(const QString& title, int image = 0)
    {
        branchAnswers.push_back({title, image, {}, {}});
    }
    std::deque<shell::BranchTitleAnswer> branchAnswers;
    QList<shell::BranchTitleRequest> branchRequests;

    // The Search Criteria dialog: what it was offered, and the answer (criteria and rule;
    // favorites as offered unless searchFavorites is set).
    shell::SearchDialogData runSearchDialog(const shell::SearchDialogData& data) override
    {
        searchOffers << data;
        shell::SearchDialogData answer = data;
        answer.criteria = searchCriteria;
        answer.matchAll = searchAll;
        return answer;
    }
    QString searchCriteria;
    bool searchAll = false;
    shell::ReplaceAnswer runReplaceDialog() override { return replaceAnswer; }
    shell::ReplaceAnswer replaceAnswer{QStringLiteral("Cancel"), QStringLiteral("Cancel")};
    QList<shell::SearchDialogData> searchOffers;
    QList<shell::PasswordsDialogData> passwordsShown;
    bool newDatabaseSortedDefault = false;
    QStringList promptedFor;
    QStringList serverPromptedFor;

    // Called as each message dialog opens, before it is answered (to change the world meanwhile).
    std::function<void(const shell::MessageRequest&)> onMessage;

    QList<ShownMessage> messages;
    QStringList plainMessages;
    QList<shell::FileChoice> fileChoices;

    // Every text the user was shown, message dialogs and plain boxes alike.
    QStringList allTexts() const;
    void clear()
    {
        messages.clear();
        plainMessages.clear();
        fileChoices.clear();
    }

private:
    // Types the queued passwords into a prompt until one is accepted.
    bool typeQueuedPasswords(const std::function<bool(const QString&)>& tryPassword);

    std::deque<shell::MessageReply> answers;
    std::deque<QString> files;
    std::deque<QString> passwords;
};

class RecordingStatus : public shell::StatusDisplay
{
public:
    void setStatus(const QString& notice) override { statuses << notice; }
    void setContentsNotice(const QString& text, shell::NoticeColour colour) override
    {
        notices << text;
        lastColour = colour;
    }
    void contentsListChanged() override { ++contentsChanges; }
    void showBigPanel(const QString& message, const QString&, bool) override
    {
        panels << message;
        panelShown = true;
    }
    void hideBigPanel() override { panelShown = false; }
    void busyPointer() override { busy = true; }
    void normalPointer() override { busy = false; }
    void processEvents() override
    {
        ++eventRuns;
        if (onProcessEvents)
            onProcessEvents();
    }
    // Called where the program lets pending events run (to change the world meanwhile).
    std::function<void()> onProcessEvents;
    void beginProgress(const QString& what, bool cancellable) override
    {
        progressWork << what;
        cancellableWork = cancellable;
    }
    bool progress(int percent) override
    {
        ++progressSteps;
        return !((cancelWork || (cancelFromPercent >= 0 && percent >= cancelFromPercent)) &&
                 cancellableWork);
    }
    // Cancel is pressed for any work that offers it (from the given percent on).
    bool cancelWork = false;
    int cancelFromPercent = -1;
    QStringList progressWork;
    int progressSteps = 0;
    bool cancellableWork = false;

    QStringList statuses;
    QStringList notices;
    QStringList panels;
    int contentsChanges = 0;
    shell::NoticeColour lastColour = shell::NoticeColour::Navy;
    bool panelShown = false;
    bool busy = false;
    int eventRuns = 0;
};

// A desktop that records what it was asked to open and answers as told.
class RecordingDesktop : public shell::Desktop
{
public:
    bool open(const QString& target) override
    {
        opened << target;
        return opens && !target.trimmed().isEmpty();
    }
    bool openAsText(const QString& target) override
    {
        openedAsText << target;
        return opensAsText;
    }
    void setClipboardText(const QString& text) override { clipboard = text; }

    bool opens = true;
    bool opensAsText = true;
    QStringList opened;
    QStringList openedAsText;
    QString clipboard;
};

// A clock that moves only when told to; sleeping advances it.
class ManualClock : public shell::Clock
{
public:
    explicit ManualClock(QDateTime start = QDateTime(QDate(2026, 12, 1), QTime(9, 0)))
        : moment(std::move(start))
    {}
    QDateTime now() const override { return moment; }
    void sleep(int milliseconds) override
    {
        moment = moment.addMSecs(milliseconds);
        slept += milliseconds;
    }
    void advanceSeconds(int seconds) { moment = moment.addSecs(seconds); }
    QDateTime moment;
    long long slept = 0;
};

// Returns the queued values in turn, then repeats the last.
class QueuedRandom : public shell::RandomSource
{
public:
    explicit QueuedRandom(std::initializer_list<double> values = {0.5}) : values(values) {}
    double next() override
    {
        if (values.size() > 1) {
            const double v = values.front();
            values.pop_front();
            return v;
        }
        return values.empty() ? 0.5 : values.front();
    }
    std::deque<double> values;
};

} // namespace quillmar::test
