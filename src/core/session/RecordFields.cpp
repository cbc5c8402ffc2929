#include "RecordFields.h"

#include "Session.h"
#include "store/Database.h"
#include "store/Schema.h"

#include <QSet>

namespace quillmar::content {

using namespace quillmar::store;

namespace {

QStringList rowValues(const Statement& statement, int first, int count)
{
    QStringList values;
    values.reserve(count);
    for (int col = first; col < first + count; ++col)
        values << (statement.isNull(col) ? QString() : statement.text(col));
    return values;
}

QString columnList(const QStringList& fields)
{
    QStringList quoted;
    for (const QString& f : fields)
        quoted << quoteIdentifier(f);
    return quoted.join(QStringLiteral(", "));
}

} // namespace

RecordFields ReadRecordFields(shell::Session& session, const QStringList& keys,
                              const QStringList& fields)
{
    RecordFields result;
    Database& db = session.store.NotesDB;
    if (!session.store.DBIsOpen || keys.isEmpty())
        return result;
    result.byKey.reserve(keys.size());
    const QString columns = columnList(fields);
    // A lookup by key costs about what reading a few dozen rows in order does.
    const bool wholeTable = qsizetype(keys.size()) * 16 > qsizetype(session.outline.count());
    if (wholeTable) {
        const QSet<QString> wanted(keys.cbegin(), keys.cend());
        Statement all(db, QStringLiteral("SELECT NodeKeyValue, ") + columns +
                              QStringLiteral(" FROM ") + NotesTable());
        Statement::Step step = Statement::Step::Error;
        while (all.isValid() && (step = all.step()) == Statement::Step::Row) {
            const QString key = all.text(0);
            // The first record of a key is the one the finders use.
            if (wanted.contains(key) && !result.byKey.contains(key))
                result.byKey.insert(key, rowValues(all, 1, int(fields.size())));
        }
        if (step != Statement::Step::Done) {
            result.ok = false;
            result.error = db.errorText();
        }
        return result;
    }
    Statement one(db, QStringLiteral("SELECT ") + columns + QStringLiteral(" FROM ") +
                          NotesTable() + QStringLiteral(" WHERE NodeKeyValue = ? LIMIT 1"));
    if (!one.isValid()) {
        result.ok = false;
        result.error = db.errorText();
        return result;
    }
    for (const QString& key : keys) {
        one.bind(1, key);
        const Statement::Step step = one.step();
        if (step == Statement::Step::Row)
            result.byKey.insert(key, rowValues(one, 0, int(fields.size())));
        else if (step == Statement::Step::Error) {
            result.ok = false;
            result.error = db.errorText();
            return result;
        }
        one.reset();
    }
    return result;
}

} // namespace quillmar::content
