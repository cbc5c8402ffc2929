#pragma once
// The files a branch travels in are copies of a template database with the branch's rows in
// one table: the copy, and the rows written into it in one transaction.

#include "TransferFile.h"
#include "store/Database.h"

#include <QFile>
#include <QFileInfo>
#include <QString>
#include <functional>
#include <vector>

namespace quillmar::transfer {

// A fresh copy of the template at path, writable; empty text when made.
inline QString CopyTemplate(const QString& templatePath, const QString& path)
{
    if (QFileInfo::exists(path) && !QFile::remove(path))
        return QStringLiteral("The file ") + path + QStringLiteral(" could not be replaced.");
    QFile source(templatePath);
    if (!source.copy(path))
        return QStringLiteral("The template ") + QFileInfo(templatePath).fileName() +
               QStringLiteral(" could not be copied: ") + source.errorString();
    // The template may be read-only where the program is installed; its copy must not be.
    QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::WriteOwner |
                                    QFileDevice::ReadOwner);
    return QString();
}

// Writes rows through insert (prepared on the file) in one transaction; bindRow binds one.

template <typename Row, typename Bind>
QString WriteTemplateRows(const QString& templatePath, const QString& path,
                          const QString& insertSql, const std::vector<Row>& rows, Bind bindRow,
                          const RowProgress& progress)
{
    QString error = CopyTemplate(templatePath, path);
    if (!error.isEmpty())
        return error;
    {
        store::Database file;
        bool written = false;
        if (file.open(path, store::Database::Mode::ReadWrite)) {
            store::Transaction transaction(file);
            store::Statement insert(file, insertSql);
            written = transaction.isActive() && insert.isValid();
            int count = 0;
            for (const Row& row : rows) {
                if (!written)
                    break;
                bindRow(insert, row);
                written = insert.run();
                insert.reset();
                if (written && progress)
                    progress(++count);
            }
            written = written && transaction.commit();
        }
        if (!written)
            error = file.errorText();
    }
    if (!error.isEmpty())
        QFile::remove(path); // never a half-written file under the name
    return error;
}

} // namespace quillmar::transfer
