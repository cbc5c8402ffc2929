/*
 * Makes, probes, measures, copies and discards notes databases, branching at the start of the work
 * on whether the location is a server address or a file path. A new file is a copy of the template
 * database, while a server schema is filled by running two template scripts in one transaction.
 * Copying a file to a file is left to SQLite's backup; any other pair is made from the template,
 * emptied and filled record by record under a snapshot of the source. Such a copy to a file grows
 * under a temporary name and takes the real one last, so a failed run leaves the file already
 * there untouched.
 */
#include "Locations.h"

#include "NoteHistory.h"
#include "PostgresEngine.h"
#include "Schema.h"
#include "SqliteEngine.h"
#include "ports/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace quillmar::store {

namespace {

// A null string is the failure signal, and callers test isNull() before going on; *why is set only
// then.
QString templateScript(const QString& folder, const QString& name, QString* why)
{
    QFile file(QDir(folder).filePath(name));
    if (!file.open(QIODevice::ReadOnly)) {
        *why = QStringLiteral("the schema script ") + QDir::toNativeSeparators(file.fileName()) +
               QStringLiteral(" cannot be read (") + file.errorString() + QLatin1Char(')');
        return QString();
    }
    return QString::fromUtf8(file.readAll());
}

// The template's statements a server runs: SQLite's PRAGMA lines are the file's own settings.
QString withoutPragmas(const QString& sql)
{
    static const QRegularExpression pragma(QStringLiteral("^\\s*PRAGMA[^;]*;\\s*$"),
                                           QRegularExpression::MultilineOption |
                                               QRegularExpression::CaseInsensitiveOption);
    return QString(sql).remove(pragma);
}

bool createOnServer(const QString& location, const QString& templateFolder, QString* why)
{
    // Both scripts are read before the server is opened, so a missing one fails with nothing
    // touched there.
    const QString schema =
        templateScript(templateFolder, QStringLiteral("NewDatabaseTemplate.sql"), why);
    if (schema.isNull())
        return false;
    const QString additions =
        templateScript(templateFolder, QStringLiteral("NewDatabaseTemplate.postgresql.sql"), why);
    if (additions.isNull())
        return false;
    Database db;
    if (!db.open(location, Database::Mode::Create)) {
        *why = db.errorText();
        return false;
    }
    // A table that does not exist shows as an empty column list, not as an error; this keeps the
    // scripts from running into a schema already in use.
    QStringList columns;
    if (!db.tableColumns(NotesTable(), &columns)) {
        *why = db.errorText();
        return false;
    }
    if (!columns.isEmpty()) {
        *why = QStringLiteral("a notes database is already there");
        return false;
    }
    // Both scripts run in one transaction: when the second fails, the tables of the first are
    // never committed, and a later try finds the schema still without a notes table.
    Transaction transaction(db);
    if (!transaction.isActive() || !db.exec(withoutPragmas(schema)) || !db.exec(additions) ||
        !transaction.commit()) {
        *why = db.errorText();
        return false;
    }
    return true;
}

} // namespace

bool NotesDatabaseExists(const QString& location)
{
    if (!IsServerAddress(location))
        return QFileInfo(location).isFile();
    // Opened as the command's own open will be: the connection is then used again.
    Database db;
    if (!db.open(location, Database::Mode::ReadWrite))
        return true;
    // A failed look at the columns counts as "there", like a failed open: only a clear answer of
    // no columns says that the place is free.
    QStringList columns;
    return !db.tableColumns(NotesTable(), &columns) || !columns.isEmpty();
}

QString LocationBaseName(const QString& location)
{
    // Only the last extension goes: "notes.work.db" gives "notes.work".
    if (!IsServerAddress(location))
        return QFileInfo(location).completeBaseName();
    return ParseServerAddress(location).schema;
}

QString LocationFolder(const QString& location)
{
    if (IsServerAddress(location))
        return QString();
    return QFileInfo(location).absolutePath();
}

QString AbsoluteLocation(const QString& location)
{
    // An empty location stays empty, so a caller can still tell that none was given.
    if (IsServerAddress(location) || location.isEmpty())
        return location;
    return QFileInfo(location).absoluteFilePath();
}

qint64 NotesDatabaseBytes(Database& db)
{
    if (!db.isServer())
        return QFileInfo(db.path()).size();
    // PostgreSQL's figure takes in the table's indexes and its out-of-line storage, but not other
    // tables such as NoteHistory, which a file's size does include. The name is in lower case
    // because PostgreSQL folds unquoted names so. A failed query gives 0.
    Statement size(db, QStringLiteral("SELECT pg_total_relation_size('documentstreenodes')"));
    return size.step() == Statement::Step::Row ? size.integer(0) : 0;
}

bool CreateNotesDatabase(const QString& location, const QString& templateFolder, QString* why)
{
    if (IsServerAddress(location))
        return createOnServer(location, templateFolder, why);
    const QString templatePath =
        QDir(templateFolder).filePath(shell::Paths::newDatabaseTemplateName());
    QFile source(templatePath);
    // QFile::copy refuses to overwrite, so a file already at location makes this fail and stays as
    // it was.
    if (!source.copy(location)) {
        *why = source.errorString();
        return false;
    }
    // The template may be read-only where the program is installed; its copy must not be.
    QFile::setPermissions(location, QFile::permissions(location) | QFileDevice::WriteOwner |
                                        QFileDevice::ReadOwner);
    return true;
}

// On a server this drops the notes table itself, so call it only for a database made by the same
// run, never after a CreateNotesDatabase that failed because one was there.
void DiscardNewNotesDatabase(const QString& location)
{
    if (!IsServerAddress(location)) {
        RemoveSqliteFile(location);
        return;
    }
    Database db;
    if (db.open(location, Database::Mode::ReadWrite))
        db.exec(QStringLiteral("DROP TABLE IF EXISTS ") + NotesTable());
}

bool CopyNotesDatabase(Database& from, const QString& to, const QString& templateFolder,
                       QString* why, const std::function<bool(int)>& progress,
                       const FinishCopy& finish)
{
    // A file to a file: SQLite's own snapshot of the pages.
    if (!from.isServer() && !IsServerAddress(to))
        return BackupSqliteFile(from.handle(), to, why, progress, finish);

    const bool toFile = !IsServerAddress(to);
    // For "notes.db" the copy is built as "notes.db.part"; on a server it is built in place, as
    // there is no name to take over afterwards.
    const QString made = toFile ? to + QStringLiteral(".part") : to;
    if (toFile)
        RemoveSqliteFile(made); // what a run stopped before left
    // Returns without discarding: on a server the failure may mean that a notes database was
    // already there, and the discard would drop it.
    if (!CreateNotesDatabase(made, templateFolder, why))
        return false;
    bool ok = false;
    {
        // target lives only in this block, so it is gone before finish works on the copy, the file
        // takes its name or a failed copy is discarded.
        Database target;
        QStringList sourceColumns;
        QStringList targetColumns;
        // A caller's open transaction is used as it is. Only a snapshot begun here is ended below,
        // so the caller's transaction is never committed for it.
        const bool snapshot = !from.inTransaction() && from.beginSnapshot();
        if (!target.open(made, Database::Mode::ReadWrite) ||
            !target.tableColumns(NotesTable(), &targetColumns)) {
            *why = target.errorText();
        } else if (!from.tableColumns(NotesTable(), &sourceColumns)) {
            *why = from.errorText();
        } else if (HasNoteHistory(from) && !PrepareNoteHistory(target)) {
            *why = target.errorText();
        } else {
            // Begun only after PrepareNoteHistory, which refuses to make its table inside a
            // transaction.
            Transaction transaction(target);
            // The template brings records of its own; they go first, so that the copy holds the
            // source's records and no others.
            ok = transaction.isActive() &&
                 target.exec(QStringLiteral("DELETE FROM ") + NotesTable());
            // Columns of the source the template lacks come along.
            for (const QString& column : std::as_const(sourceColumns)) {
                // Names that differ only in case count as the same column, so "Title" is not added
                // beside "TITLE".
                if (ok && !targetColumns.contains(column, Qt::CaseInsensitive))
                    ok = target.exec(QStringLiteral("ALTER TABLE ") + NotesTable() +
                                     QStringLiteral(" ADD COLUMN ") + quoteIdentifier(column) +
                                     QStringLiteral(" TEXT"));
            }
            QStringList quoted;
            QStringList marks;
            for (const QString& column : std::as_const(sourceColumns)) {
                quoted << quoteIdentifier(column);
                marks << QStringLiteral("?");
            }
            // The same list serves the SELECT and the INSERT, so the value of column c belongs to
            // mark c + 1 whatever order the target has its columns in.
            const QString list = quoted.join(QStringLiteral(", "));
            Statement read(from, QStringLiteral("SELECT ") + list + QStringLiteral(" FROM ") +
                                     NotesTable() + QStringLiteral(" ORDER BY rowid"));
            Statement write(target,
                            QStringLiteral("INSERT INTO ") + NotesTable() + QStringLiteral(" (") +
                                list + QStringLiteral(") VALUES (") +
                                marks.join(QStringLiteral(", ")) + QLatin1Char(')'),
                            Statement::Caching::Cached);
            // Starts as Error so that only a read that truly came to its end leaves Done behind,
            // which the checks after the loops rely on.
            Statement::Step step = Statement::Step::Error;
            while (ok && (step = read.step()) == Statement::Step::Row) {
                // Columns count from 0 and parameters from 1.
                for (int c = 0; c < int(sourceColumns.size()); ++c)
                    write.bind(c + 1, read.value(c));
                ok = write.run();
                write.reset();
            }
            // The notes' history comes along (the link index is made again where it is used).
            if (ok && step == Statement::Step::Done && HasNoteHistory(from)) {
                // The rows go over as packed text without being unpacked, so Kept and Bytes stay
                // true for them.
                Statement history(from, QStringLiteral("SELECT NodeKeyValue, Revisions, Kept, "
                                                       "Bytes FROM NoteHistory"));
                Statement keep(target, QStringLiteral("INSERT INTO NoteHistory (NodeKeyValue, "
                                                      "Revisions, Kept, Bytes) VALUES (?, ?, ?, "
                                                      "?)"));
                // step is used again here, so a history read that breaks off is caught by the same
                // check as a broken read of the notes.
                while (ok && (step = history.step()) == Statement::Step::Row) {
                    keep.bind(1, history.text(0));
                    keep.bind(2, history.text(1));
                    keep.bind(3, history.integer(2));
                    keep.bind(4, history.integer(3));
                    ok = keep.run();
                    keep.reset();
                }
            }
            // Tells the two sides apart: ok still true without Done means that the source failed
            // to read, ok false that the target failed to write. Each keeps its own error text.
            if (ok && step != Statement::Step::Done) {
                ok = false;
                *why = from.errorText();
            } else if (!ok) {
                *why = target.errorText();
            } else if (!transaction.commit()) {
                ok = false;
                *why = target.errorText();
            }
        }
        if (snapshot)
            from.commit();
    }
    // The order matters: finish sees the complete copy under its temporary name, and only when it
    // agrees does a file replace what is at to. A failure at any point here leads to the discard
    // below.
    ok = ok && (!finish || finish(made, why)) && (!toFile || PutCopyInPlace(made, to, why));
    if (!ok)
        DiscardNewNotesDatabase(made);
    return ok;
}

} // namespace quillmar::store
