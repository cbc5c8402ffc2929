#pragma once
// The port through which commands ask the user questions and tell of failures. The GUI
// implements it with real dialogs; tests with a scripted double.

#include <QList>
#include <QString>
#include <functional>

namespace quillmar::shell {

struct MessageRequest
{
    bool yes = false;
    bool no = false;
    bool cancel = false;
    bool ok = false;
    QString image; // picture key of the picture list; empty keeps the design picture
    QString title; // the frame's title line; empty keeps "Set at Load Time"
    QString message;
    QString inputLabel; // non-empty: the input field is shown with this label
    QString inputValue; // default text of the input field

    bool hasInput() const { return !inputLabel.isEmpty(); }
};

struct MessageReply
{
    QString answer;    // "Yes", "No", "Cancel" or "OK"
    QString inputText; // the input field's text when it was shown
};

struct NewDatabaseAnswer
{
    QString description; // empty: cancelled
    bool sorted = true;  // "Branches Will Be Sorted Alphabetically By Title"
};

// What the user typed in the Passwords dialog.
struct PasswordsForm
{
    QString owner;
    QString author;
    QString contributor;
    QString reader;
    // An empty Author, Contributor or Reader password keeps the one stored; these remove it.
    bool removeAuthor = false;
    bool removeContributor = false;
    bool removeReader = false;
    bool print = false;
    bool copy = false;
    bool word = false;
    bool email = false;
};

// The Passwords dialog: what it starts with and what the user did.
struct PasswordsDialogData
{
    enum class Action { Cancel, Apply, Remove };
    Action action = Action::Cancel;
    QString caption;    // "Passwords For ... " + the root's title
    PasswordsForm form; // the password boxes start empty: stored passwords cannot be shown
    bool isProtected = false;
};

// The Search Criteria dialog: the search favorites offered (criteria and their rule) and
// what the user chose.
struct SearchFavorite
{
    QString criteria;
    bool matchAll = false;
    bool operator==(const SearchFavorite&) const = default;
};

struct SearchDialogData
{
    QList<SearchFavorite> favorites;
    bool mayEditFavorites = false; // Shift+Delete removes an entry (Author and above)
    // The answer: the criteria to search for (empty: cancelled), the rule, and whether the
    // favorites list was changed.
    QString criteria;
    bool matchAll = false;
    bool favoritesChanged = false;
};

// The Global Replace dialog: the text to find and its replacement ("Cancel" in both:
// cancelled).
struct ReplaceAnswer
{
    QString find;
    QString with;
};

// The Branch Properties dialog.
struct BranchTitleRequest
{
    enum class Mode { NewBranch, Edit };
    Mode mode = Mode::NewBranch;
    QString title;                 // Edit: the current title
    int image = 0;                 // the picture shown first
    bool selectableImages = false; // the icon choice is offered
    int pictureCount = 0;
    // Edit: the document the branch refers to is offered for editing (its location, a folder
    // or web address, and its description, a file name or "Document Folder").
    bool offerDocument = false;
    QString documentLocation;
    QString documentDescription;
};

struct BranchTitleAnswer
{
    QString title; // empty: cancelled
    int image = 0; // below 1: none chosen
    QString documentLocation;
    QString documentDescription;
};

struct FileChoice
{
    QString title;
    QString filter;           // e.g. "Notes Databases (*.xrd)"
    QString defaultExtension; // without the dot
    QString startFolder;
    QString fileName; // proposed name (save) or empty
    // Opening or making a notes database: one on a server may be chosen instead of a file.
    bool offerServer = false;
    // Opening: a folder may be chosen as well as a file.
    bool fileOrFolder = false;
};

// A passphrase asked for, typed masked. confirm: asked twice, its strength shown (a new one).
struct PassphraseRequest
{
    QString title;
    QString message;
    bool confirm = false;
};

class Dialogs
{
public:
    virtual ~Dialogs() = default;

    // The program's own modal message dialog; returns which button ended it.
    virtual MessageReply showMessage(const MessageRequest& request) = 0;
    // A plain system box with an OK button and the program title as caption, kept for
    // critical failures.
    virtual void showPlainMessage(const QString& text) = 0;
    // A passphrase; empty when cancelled.
    virtual QString askPassphrase(const PassphraseRequest& request) = 0;
    // File choosers; an empty result means the user cancelled.
    virtual QString chooseOpenFile(const FileChoice& choice) = 0;
    virtual QString chooseSaveFile(const FileChoice& choice) = 0;

    // The password prompt for a protected database: tryPassword is called with each typed
    // password and answers whether it was accepted (it tells the user when not). Returns
    // false when the prompt was closed without an accepted password.
    virtual bool runPasswordPrompt(const QString& databaseName,
                                   const std::function<bool(const QString&)>& tryPassword) = 0;

    // The login password of a database server, asked when libpq's own sources (~/.pgpass,
    // PGPASSWORD) gave none; typed masked and kept in memory only. Without a window there is
    // nobody to ask (scripts use those sources): false.
    virtual bool runServerPasswordPrompt(const QString& address,
                                         const std::function<bool(const QString&)>& tryPassword)
    {
        Q_UNUSED(address);
        Q_UNUSED(tryPassword);
        return false;
    }

    // The new-database dialog: a description (title of the root) and the sorted choice.
    virtual NewDatabaseAnswer runNewDatabaseDialog(bool sortedByDefault) = 0;

    // The Passwords dialog, filled from data; returns the action and the values typed.
    virtual PasswordsDialogData runPasswordsDialog(const PasswordsDialogData& data) = 0;

    // The Branch Properties dialog (title and, when offered, picture).
    virtual BranchTitleAnswer runBranchTitleDialog(const BranchTitleRequest& request) = 0;
    // The Search Criteria dialog, modal.
    virtual SearchDialogData runSearchDialog(const SearchDialogData& data) = 0;
    // frmReplace, modal.
    virtual ReplaceAnswer runReplaceDialog() = 0;
};

} // namespace quillmar::shell
