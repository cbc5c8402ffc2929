#include "CliSession.h"

#include "Commands.h"
#include "database/OpenDatabase.h"
#include "ports/Paths.h"
#include "session/Selection.h"
#include "session/TreeStore.h"
#include "store/Locations.h"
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

CliSession::~CliSession()
{
    shell::Paths::CleanUpTempFiles();
}

bool OpenAndLoad(CliSession& cli, const QString& path)
{
    shell::Session& session = *cli.session;
    if (!store::NotesDatabaseExists(path)) {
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
    outline::Node* node = session.outline.itemByFullPath(path);
    if (!node)
        session.messages.plain(QStringLiteral("No branch has the path: ") + path);
    return node;
}

int OnBranch(CliSession& cli, const QString& path,
             const std::function<shell::Result(shell::Session&)>& command)
{
    shell::Session& s = *cli.session;
    const shell::Result result = shell::RepeatWhileStale([&] {
        outline::Node* node = NodeAtPath(s, path);
        if (!node)
            return shell::Result{shell::Outcome::Refused, {}};
        editing::NodeClick(s, node);
        return command(s);
    });
    return ExitCode(result);
}

} // namespace quillmar::cli
