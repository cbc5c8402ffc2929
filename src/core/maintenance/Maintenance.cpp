/*
 * Rebuilds the open notes database in place, copies it under another name, and tells its path, age
 * and size. The command functions hold the questions and dialogs, then hand over to
 * CompactDatabase or CopyDatabase, which repeat the checks for an open database and settled edits.
 * Both workers store the pending outline before they touch the file, so that the rebuilt or copied
 * database has it. Compacting also takes the structure lock and keeps a backup until the rebuild
 * has succeeded. How a run ended goes back through the command scope as refused, failed or done.
 */
#include "Maintenance.h"

#include "model/TreeText.h"
#include "ports/Paths.h"
#include "ports/Product.h"
#include "session/Access.h"
#include "session/DatabaseLock.h"
#include "session/NoteRevisions.h"
#include "session/NoteText.h"
#include "session/Selection.h"
#include "session/Session.h"
#include "session/TreeWriter.h"
#include "store/Database.h"
#include "store/Locations.h"
#include "store/Schema.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

namespace quillmar::maintenance {

using namespace quillmar::store;

namespace {

const QString kHandShake = QStringLiteral("HandShake");
const QString kCompacting = QStringLiteral("Compacting Current Database");

// Shows the text of a step in the contents box and the status line. Events are processed at once
// because the work that follows keeps this thread busy, and the text might otherwise be painted
// only after it.
void progress(shell::Session& session, const QString& text)
{
    session.status.setContentsNotice(text, shell::NoticeColour::Navy);
    session.status.setStatus(text);
    session.status.processEvents();
}

QString copyHeading()
{
    return shell::ProductName() + QStringLiteral(" Database Copy");
}

// Two existing files are compared by canonical path, which sees through links and relative parts.
// That path is empty for a file that does not exist, so two missing files would look the same;
// when either is missing, the cleaned absolute paths are compared instead.
bool samePath(const QString& a, const QString& b)
{
    const QFileInfo x(a), y(b);
    if (x.exists() && y.exists())
        return x.canonicalFilePath() == y.canonicalFilePath();
    return QDir::cleanPath(x.absoluteFilePath()) == QDir::cleanPath(y.absoluteFilePath());
}

// The structure text with its first entry (the root) titled title; empty when it cannot be
// read or written.
QString retitledRoot(const QString& text, const QString& title)
{
    outline::TreeText::Reader reader(text);
    outline::TreeEntry root;
    if (reader.next(root) != outline::TreeText::Reader::Result::Entry)
        return QString();
    // The length of the root's entry as it was read, taken before the title changes. Everything
    // after it is carried over character by character, so the entries below the root are never
    // parsed or rewritten.
    const qsizetype rootLength = reader.consumed();
    root.title = title;
    QString rewritten;
    if (!outline::TreeText::append(rewritten, root))
        return QString();
    return rewritten + text.mid(rootLength);
}

// Gives the copy at path a root titled title: the root entry of "~DocsTree" and "~DocsTreeBAK"
// and the root's record; false with *why when it could not.
bool retitleCopy(const QString& path, const QString& title, QString* why)
{
    Database copy;
    if (!copy.open(path, Database::Mode::ReadWrite)) {
        *why = copy.errorText();
        return false;
    }
    // Both structure texts and the root's record change under one transaction. Every failing
    // return below leaves before the commit.
    Transaction transaction(copy);
    QString rootKey;
    for (const QString& key : {SpecialKey::DocsTree, SpecialKey::DocsTreeBAK}) {
        Statement read(copy, QStringLiteral("SELECT NodeDocumentDescription FROM "
                                            "DocumentsTreeNodes WHERE NodeKeyValue = ?"));
        read.bind(1, key);
        if (read.step() != Statement::Step::Row)
            continue;
        const QString text = read.text(0);
        // The SELECT is finished before the same row is updated; its text has already been taken
        // out.
        read.reset();
        const QString rewritten = retitledRoot(text, title);
        if (rewritten.isEmpty())
            continue; // a damaged text stays as it is; the load recovers from the other
        // The rewritten text is read back for the root's key, which retitling leaves alone. When
        // both rows are rewritten, the key from the second one, the backup text, is the one used
        // below.
        outline::TreeText::Reader reader(rewritten);
        outline::TreeEntry root;
        reader.next(root);
        rootKey = root.key;
        Statement write(copy, QStringLiteral("UPDATE DocumentsTreeNodes SET "
                                             "NodeDocumentDescription = ? WHERE NodeKeyValue = ?"));
        write.bind(1, rewritten);
        write.bind(2, key);
        if (!write.run()) {
            *why = copy.errorText();
            return false;
        }
    }
    // The key is empty when neither row held a text that could be rewritten. The record then keeps
    // its title, and the copy still counts as made.
    if (!rootKey.isEmpty()) {
        Statement record(copy, QStringLiteral("UPDATE DocumentsTreeNodes SET NodeTitle = ? "
                                              "WHERE NodeKeyValue = ?"));
        record.bind(1, title);
        record.bind(2, rootKey);
        if (!record.run()) {
            *why = copy.errorText();
            return false;
        }
    }
    if (!transaction.commit()) {
        *why = copy.errorText();
        return false;
    }
    return true;
}

} // namespace

QString GroupedBytes(qint64 bytes)
{
    // The locale is fixed to English, so 1234567 gives "1,234,567" whatever the system's own
    // grouping is.
    return QLocale(QLocale::English).toString(bytes);
}

// The order matters: edits and outline are stored, the lock is taken, the backup is written, and
// only then are old revisions trimmed and the file rebuilt. The backup therefore still holds the
// revisions that the trimming removes.
shell::Result CompactDatabase(shell::Session& session)
{
    const shell::CommandScope scope(session);
    NotesStore& st = session.store;
    if (!st.DBIsOpen || !content::CheckEdits(session))
        return scope.refused();
    if (st.ReadOnly) {
        st.ShowReadOnly();
        return scope.refused();
    }
    // Pending structure changes go in first, as closing would store them.
    if (!outline::StoreTreeBeforeClose(session))
        return scope.failed();
    const QString path = st.OpenDBPath;
    // Measured after the outline is stored but before the trimming, so the sizes told at the end
    // include the room that old revisions took.
    const qint64 before = NotesDatabaseBytes(st.NotesDB);
    content::StructureLock lock(session);
    if (!lock)
        return scope.refused();
    const shell::BusyPointer busy(session.status);
    progress(session, QStringLiteral("Making a Backup Copy of the Current Database !"));
    // The name is fixed, so a backup kept by a failed run has the same path as the one the next
    // run writes.
    const QString backup =
        QDir(shell::Paths::userDataFolder()).filePath(QStringLiteral("qx32xtcompactnow.bak"));
    QString why;
    // Nothing has been trimmed or rebuilt yet, so without a backup the run can simply stop here.
    if (!CopyNotesDatabase(st.NotesDB, backup, st.templateFolder(), &why)) {
        session.messages.inform(kHandShake, kCompacting,
                                QStringLiteral("The database was not compacted: its backup copy "
                                               "could not be written ... ") +
                                    why);
        return scope.failed();
    }
    progress(session, QStringLiteral("Compacting the Current Database !"));
    session.status.showBigPanel(QStringLiteral("Compacting ..."), QStringLiteral("Cabinet"));
    // The cursors' row positions are read again after the rebuild.
    st.NodeRS.close();
    // SQLite refuses a VACUUM while a statement is still in progress on the connection, so all
    // three cursors have to be closed by now.
    st.LookupRS.close();
    st.ListRS.close();
    // A bar under the panel: the engine's steps against about those its rows take (held short
    // of the end until it is done).
    qint64 rows = 0;
    {
        // The count has a block of its own so that its statement is gone before the rebuild
        // starts. If it fails, rows stays 0 and only the bar is less exact.
        store::Statement count(st.NotesDB, QStringLiteral("SELECT count(*) FROM ") +
                                               store::quoteIdentifier(store::NotesTable()));
        if (count.isValid() && count.step() == store::Statement::Step::Row)
            rows = count.integer(0);
    }
    // Multiplied before dividing, so that the integer division loses little. The lower bound of 1
    // keeps the bar's total above zero for an empty or uncounted table.
    const qint64 expected = std::max<qint64>(1, rows * store::engine::kCompactOpsPerRow /
                                                    store::engine::kCompactTickOps);
    // Notes' revisions past the Preferences' limits go first, so that their room is given back.
    store::TrimNoteHistory(st.NotesDB, content::HistoryLimitsOf(session),
                           session.clock.now().toUTC());
    bool compacted = false;
    {
        // This block ends the bar before the panel under which it runs is hidden.
        shell::Progress bar(session.status, QStringLiteral("Compacting ..."));
        qint64 ticks = 0;
        // The engine calls back as it works, and each call counts one tick. With 200 ticks
        // expected the bar stops at 190 however many more arrive; with 1 expected it stays at 0.
        // The callback returns nothing, so unlike the copy this cannot be cancelled from the bar.
        compacted =
            st.NotesDB.compact([&] { bar.step(std::min(++ticks, expected * 95 / 100), expected); });
    }
    session.status.hideBigPanel();
    if (!compacted) {
        // VACUUM is all or nothing: the file is as it was; the backup stays.
        if (st.NotesDB.lastErrorWasBusy())
            session.messages.inform(
                kHandShake, kCompacting,
                QStringLiteral("The database is in use by another program or another copy of ") +
                    shell::ProductName() +
                    QStringLiteral(" ... it was not compacted. Please try again when it is free."));
        else
            session.messages.plain(st.NotesDB.errorText() +
                                   QStringLiteral("\n\nAn unexpected error occured during database "
                                                  "compact! ... The database was left as it "
                                                  "was; a backup copy is kept at ") +
                                   QDir::toNativeSeparators(backup));
        return scope.failed();
    }
    // Released by hand, since the lock would otherwise last until the function returns, and so for
    // as long as the closing message is on screen.
    lock.release();
    // Reached only after a successful rebuild; the failure branch above returns with the backup
    // still in place.
    QFile::remove(backup);
    progress(session, QStringLiteral("Opening The Compacted Database !"));
    session.messages.inform(
        kHandShake, kCompacting,
        QStringLiteral("The starting database size was: ") + GroupedBytes(before) +
            QStringLiteral(" bytes") + QStringLiteral("\n\n") +
            QStringLiteral("The ending database size is: ") +
            GroupedBytes(NotesDatabaseBytes(st.NotesDB)) + QStringLiteral(" bytes"));
    // The contents box and the status line show the branch again, not the last step.
    session.status.setStatus(QString());
    if (session.currentNode)
        editing::NodeClick(session, session.currentNode);
    return scope.done();
}

// Unlike compacting, this takes no structure lock. The target is checked before the outline is
// stored, so a refused path changes nothing in the open database.
shell::Result CopyDatabase(shell::Session& session, const QString& path)
{
    const shell::CommandScope scope(session);
    NotesStore& st = session.store;
    if (!st.DBIsOpen || !content::CheckEdits(session))
        return scope.refused();
    if (samePath(path, st.OpenDBPath)) {
        session.messages.inform(kHandShake, copyHeading(),
                                QStringLiteral("You cannot copy on top of the current database!"));
        return scope.refused();
    }
    // The copy has the outline as this copy shows it.
    if (!outline::StoreTreeBeforeClose(session))
        return scope.failed();
    const shell::BusyPointer busy(session.status);
    QString why;
    QString title = LocationBaseName(path); // the name without its extension
    // A file name may be longer than a title in the structure text can be, so it is cut to fit.
    if (title.size() > outline::TreeText::kMaxTitleLength)
        title = title.left(outline::TreeText::kMaxTitleLength);
    shell::Progress copying(session.status, QStringLiteral("Copying ..."), true);
    // The copy takes its new root title before it takes its name: a failure in between leaves
    // no copy at all.
    const bool copied = CopyNotesDatabase(
        st.NotesDB, path, st.templateFolder(), &why,
        [&copying](int percent) { return copying.step(percent, 100); },
        [&title](const QString& made, QString* failed) {
            // Runs on the finished copy before it gets its final name. An empty title counts as
            // success and leaves the root as it was; otherwise a failure to retitle fails the
            // whole copy, with its reason in failed.
            return title.isEmpty() || retitleCopy(made, title, failed);
        });
    // Asked before copied is looked at, so that a copy the user stopped is not reported as a
    // failed one.
    if (copying.cancelled()) {
        session.messages.inform(kHandShake, copyHeading(),
                                QStringLiteral("The copy was cancelled; nothing was written."));
        return scope.refused();
    }
    if (!copied) {
        session.messages.inform(kHandShake, copyHeading(),
                                QStringLiteral("Your Copy Operation Failed ... ") + why);
        return scope.failed();
    }
    session.messages.inform(kHandShake, copyHeading(),
                            QStringLiteral("Your ") + shell::ProductName() +
                                QStringLiteral(" Database ... Has Been Copied."));
    progress(session, QStringLiteral("Copy Completed ... Re-Opening The Current Database !"));
    // The contents box shows the branch again, not the last step.
    if (session.currentNode)
        editing::NodeClick(session, session.currentNode);
    return scope.done();
}

QString PropertiesText(shell::Session& session)
{
    const QString path =
        session.CurrentDBPath.isEmpty() ? session.store.OpenDBPath : session.CurrentDBPath;
    const QFileInfo file(path);
    // The date and the time apart: a locale whose date holds spaces ("13 Dec 2026") keeps it.
    const QLocale locale = QLocale::system();
    const QDateTime modified = file.lastModified();
    const QString when = locale.toString(modified.date(), QLocale::ShortFormat) +
                         QStringLiteral("  @ ") +
                         locale.toString(modified.time(), QLocale::ShortFormat);
    // Long paths are broken up, not shortened: one of 60 characters shows its first 45, then " ...
    // ", then the remaining 15.
    const QString shown =
        path.size() <= 45 ? path : path.left(45) + QStringLiteral(" ... ") + path.mid(45);
    // The size comes from the open connection when the path is that of the open database, and from
    // the file on disk otherwise.
    return QStringLiteral("The currently open Database is:") + QStringLiteral("\n\n") + shown +
           QStringLiteral("\n\n") + QStringLiteral("It was last modified on:") +
           QStringLiteral("\n\n") + when + QStringLiteral("\n\n") +
           QStringLiteral("The file size is ") +
           GroupedBytes(path == session.store.OpenDBPath ? NotesDatabaseBytes(session.store.NotesDB)
                                                         : file.size()) +
           QStringLiteral(" bytes") + QStringLiteral("\n\n");
}

void CompactCommand(shell::Session& session)
{
    // Checked before the question, so that nobody confirms a run that would then be refused.
    if (!session.store.DBIsOpen || !content::CheckEdits(session))
        return;
    if (!session.messages.ask(kHandShake, kCompacting,
                              QStringLiteral("This will take a few moments.  We will have to "
                                             "Close the database, ") +
                                  QStringLiteral(" compact it and then Open it again ...") +
                                  QStringLiteral("\n\n") + QStringLiteral(" ... CONTINUE?")))
        return;
    CompactDatabase(session);
}

void MakeCopyCommand(shell::Session& session)
{
    if (!content::CheckEdits(session) || !session.store.DBIsOpen)
        return;
    const QString heading = QStringLiteral("Copying Current Database");
    if (!session.messages.ask(kHandShake, heading,
                              QStringLiteral("We will have to Close the database, ") +
                                  QStringLiteral(" Copy it and then Open it again ...") +
                                  QStringLiteral("\n\n") + QStringLiteral(" ... CONTINUE?")))
        return;
    shell::FileChoice choice;
    choice.title = QStringLiteral("Please Provide A Name For Your ") + shell::ProductName() +
                   QStringLiteral(" (Copy) Database");
    choice.filter = shell::ProductName() + QStringLiteral(" Database (*.xrd)");
    choice.defaultExtension = QStringLiteral("xrd");
    const QString folder = session.setting(shell::Setting::FileOpenDir);
    // Without a remembered folder the dialog starts in the process's current directory.
    choice.startFolder = folder.isEmpty() ? QDir::currentPath() : folder;
    const QString path = session.messages.dialogs().chooseSaveFile(choice);
    if (path.isEmpty())
        return;
    // A no ends the command without showing the dialog again. Choosing the open database itself
    // gets past this question with a yes and is then refused by CopyDatabase.
    if (QFileInfo::exists(path) &&
        !session.messages.ask(kHandShake, heading,
                              QStringLiteral("The chosen file already exists ... Overwrite?")))
        return;
    CopyDatabase(session, path);
}

void PropertiesCommand(shell::Session& session)
{
    if (!session.store.DBIsOpen || !content::CheckEdits(session))
        return;
    session.messages.inform(QStringLiteral("Properties"), QStringLiteral("Database Properties"),
                            PropertiesText(session));
    // The owner check runs only after a yes. CompactCommand then asks its own question, so
    // compacting from here takes two confirmations.
    if (session.messages.ask(kHandShake, QStringLiteral("Database Size"),
                             QStringLiteral("Do you wish to 'Compact The Current Database' at "
                                            "this time?")) &&
        !access::AccessDenied(session, access::Owner))
        CompactCommand(session);
}

} // namespace quillmar::maintenance
