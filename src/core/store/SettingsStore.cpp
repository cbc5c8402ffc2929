/*
 * Keeps named text values, grouped by section, in one SQLite table with a row for each pair of
 * section and name. The constructor makes the folder, the file and the table, and rebuilds a table
 * that has no primary key, because setValue() depends on that key. Calls that take a SettingKey
 * turn its section and name into strings and end in value() or setValue(), so reading and writing
 * a value each have a single query. A failed write in setValue() goes through writeFailed() to the
 * callback the owner has set.
 */
#include "SettingsStore.h"

#include <QDir>
#include <QStandardPaths>

namespace quillmar::shell {

using store::Statement;

QString SettingsStore::defaultFolder()
{
    // An unset variable and an empty one both give an empty string, so either leads to the
    // platform's folder.
    QString folder = qEnvironmentVariable("QUILLMAR_CONFIG_DIR");
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                 QStringLiteral("/Quillmar");
    return folder;
}

SettingsStore::SettingsStore(const QString& folder)
{
    const QString dir = folder.isEmpty() ? defaultFolder() : folder;
    // SQLite creates a missing file but not a missing folder, so the whole path has to exist
    // before the open.
    QDir().mkpath(dir);
    filePath = QDir(dir).filePath(QStringLiteral("settings.db"));
    if (!db.open(filePath, store::Database::Mode::Create))
        return;
    const QString create =
        QStringLiteral("CREATE TABLE IF NOT EXISTS Settings ("
                       " Section TEXT NOT NULL, Name TEXT NOT NULL, Value TEXT,"
                       " Position INTEGER NOT NULL, PRIMARY KEY (Section, Name))");
    // Without the table no setting can be kept, so the database is closed again and isOpen() tells
    // the caller.
    if (!db.exec(create)) {
        db.close();
        return;
    }
    // A table made without the key (every write would fail): rebuilt with it, keeping its
    // rows (the last value of a name written twice wins, at its first place).
    Statement key(
        db,
        QStringLiteral("SELECT COUNT(*) FROM pragma_index_list('Settings') WHERE origin = 'pk'"));
    // Origin 'pk' marks the index SQLite makes for a PRIMARY KEY clause, so a count of 0 means the
    // table was made without one.
    if (key.step() == Statement::Step::Row && key.integer(0) == 0) {
        // The query has returned a row but not finished; left open, it would block renaming and
        // dropping the table below.
        key.reset();
        Statement column(
            db,
            QStringLiteral("SELECT 1 FROM pragma_table_info('Settings') WHERE name = 'Position'"));
        // Without a Position column, or where it is null, the rowid gives the place, as it
        // normally grows in the order of insertion.
        const QString position = column.step() == Statement::Step::Row
                                     ? QStringLiteral("COALESCE(Position, rowid)")
                                     : QStringLiteral("rowid");
        column.reset();
        // All steps form one transaction. If Main/A holds x at place 1 and y at place 3, GROUP BY
        // with MIN leaves one row at place 1, and the UPDATE then gives it y, the value with the
        // highest rowid.
        db.exec(QStringLiteral("BEGIN; ALTER TABLE Settings RENAME TO SettingsWithoutKey;") +
                create +
                QStringLiteral("; INSERT INTO Settings (Section, Name, Value, Position) "
                               "SELECT Section, Name, Value, MIN(") +
                position +
                QStringLiteral(
                    ") FROM SettingsWithoutKey "
                    "WHERE Section IS NOT NULL AND Name IS NOT NULL GROUP BY Section, Name; "
                    "UPDATE Settings SET Value = (SELECT o.Value FROM SettingsWithoutKey o WHERE "
                    "o.Section = Settings.Section AND o.Name = Settings.Name ORDER BY o.rowid DESC "
                    "LIMIT 1); "
                    "DROP TABLE SettingsWithoutKey; COMMIT;"));
        // A step that failed before COMMIT leaves the transaction open; rolling back restores the
        // table as it was.
        if (db.inTransaction())
            db.exec(QStringLiteral("ROLLBACK"));
    }
}

void SettingsStore::writeFailed()
{
    // Without a callback the flag stays unset, so one attached later still hears of the next
    // failure.
    if (failureTold || !onWriteFailure)
        return;
    // Set before the call, so a callback that itself fails to write a setting does not call itself
    // again.
    failureTold = true;
    onWriteFailure(db.errorText());
}

QString SettingsStore::value(const QString& section, const QString& name, const QString& fallback)
{
    Statement s(db, QStringLiteral("SELECT Value FROM Settings WHERE Section = ? AND Name = ?"),
                Statement::Caching::Cached);
    s.bind(1, section);
    s.bind(2, name);
    // A stored empty text is still a row, so it is returned instead of the fallback.
    if (s.step() == Statement::Step::Row)
        return s.text(0);
    return fallback;
}

bool SettingsStore::contains(const QString& section, const QString& name)
{
    Statement s(db, QStringLiteral("SELECT 1 FROM Settings WHERE Section = ? AND Name = ?"),
                Statement::Caching::Cached);
    s.bind(1, section);
    s.bind(2, name);
    return s.step() == Statement::Step::Row;
}

// A new name takes the highest position in its section plus one: after 1, 2 and 5 comes 6, and the
// first name of a section gets 1.
void SettingsStore::setValue(const QString& section, const QString& name, const QString& value)
{
    // An existing name keeps its position; a new one goes after every other.
    Statement s(
        db,
        QStringLiteral("INSERT INTO Settings (Section, Name, Value, Position) VALUES (?, ?, ?, "
                       "(SELECT COALESCE(MAX(Position), 0) + 1 FROM Settings WHERE Section = ?)) "
                       "ON CONFLICT (Section, Name) DO UPDATE SET Value = excluded.Value"),
        Statement::Caching::Cached);
    s.bind(1, section);
    s.bind(2, name);
    s.bind(3, value);
    // Bound a second time for the subquery that looks up the section's highest position.
    s.bind(4, section);
    if (!s.run())
        writeFailed();
}

void SettingsStore::remove(const QString& section, const QString& name)
{
    Statement s(db, QStringLiteral("DELETE FROM Settings WHERE Section = ? AND Name = ?"),
                Statement::Caching::Cached);
    s.bind(1, section);
    s.bind(2, name);
    s.run();
}

QList<std::pair<QString, QString>> SettingsStore::entries(const QString& section)
{
    QList<std::pair<QString, QString>> list;
    Statement s(
        db, QStringLiteral("SELECT Name, Value FROM Settings WHERE Section = ? ORDER BY Position"),
        Statement::Caching::Cached);
    s.bind(1, section);
    while (s.step() == Statement::Step::Row)
        list.append({s.text(0), s.text(1)});
    return list;
}

QString SettingsStore::get(const SettingKey& key)
{
    return get(key, QString::fromLatin1(key.fallback));
}

QString SettingsStore::get(const SettingKey& key, const QString& fallback)
{
    return value(QString::fromLatin1(key.section), QString::fromLatin1(key.name), fallback);
}

bool SettingsStore::isOn(const SettingKey& key)
{
    const QString v = get(key).trimmed();
    if (key.convention == SettingConvention::YesNo)
        return v.compare(QLatin1String("Yes"), Qt::CaseInsensitive) == 0;
    // Text that is empty or not a number gives 0 and so counts as off; both 1 and -1 count as on.
    return v.toInt() != 0;
}

void SettingsStore::set(const SettingKey& key, const QString& value)
{
    setValue(QString::fromLatin1(key.section), QString::fromLatin1(key.name), value);
}

void SettingsStore::setOn(const SettingKey& key, bool on)
{
    // Each form written here is one that isOn() reads back as the same flag under the same
    // convention.
    if (key.convention == SettingConvention::YesNo)
        set(key, on ? QStringLiteral("Yes") : QStringLiteral("No"));
    else
        set(key, on ? QStringLiteral("-1") : QStringLiteral("0"));
}

} // namespace quillmar::shell
