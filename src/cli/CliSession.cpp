#include "CliSession.h"

#include "database/OpenDatabase.h"
#include "ports/Paths.h"
#include "session/TreeStore.h"
#include "store/Schema.h"

#include <QFile>
#include <QFileInfo>
#include <QTextStream>

namespace quillmar::cli {

CliSession::CliSession()
{
    shell::Ports ports{dialogs, status, editor, clock, random, shell::Paths::programFolder()};
    session = std::make_unique<shell::Session>(ports);
}

bool OpenAndLoad(CliSession& cli, const QString& path)
{
    shell::Session& session = *cli.session;
    if (!QFileInfo(path).isFile()) {
        QTextStream(stderr) << "No such notes database: " << path << '\n';
        return false;
    }
    return database::OpenDesiredDatabase(session, path) == database::OpenResult::Opened &&
           session.store.DBIsOpen && session.outline.count() > 0;
}

bool ReadPasswordFile(const QString& file, QString* password)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) {
        QTextStream(stderr) << "Cannot read the password file: " << file << '\n';
        return false;
    }
    QString line = QString::fromUtf8(f.readLine());
    while (line.endsWith(QLatin1Char('\n')) || line.endsWith(QLatin1Char('\r')))
        line.chop(1);
    *password = line;
    return true;
}

outline::Node* NodeAtPath(shell::Session& session, const QString& path)
{
    return session.outline.itemByFullPath(path);
}

} // namespace quillmar::cli
