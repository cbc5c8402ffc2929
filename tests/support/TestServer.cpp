/*
 * Derives database addresses from QUILLMAR_TEST_SERVER, giving each call a fresh random schema so
 * that tests don't share tables.
 */
#include "TestServer.h"

#include <QCoreApplication>
#include <QUuid>

namespace quillmar::test {

QString NoServerReason()
{
    if (qEnvironmentVariableIsEmpty("QUILLMAR_TEST_SERVER"))
        return QStringLiteral("no PostgreSQL test server: QUILLMAR_TEST_SERVER is not set "
                              "(test.sh starts one with scripts/test-server.sh)");
    return QString();
}

QString NewServerLocation()
{
    const QString base = qEnvironmentVariable("QUILLMAR_TEST_SERVER");
    if (base.isEmpty())
        return QString();
    // Id128 gives bare hex digits without braces or hyphens; 16 are kept, and the leading t makes
    // the name start with a letter.
    const QString schema =
        QStringLiteral("t") + QUuid::createUuid().toString(QUuid::Id128).left(16);
    // A base ending in "?a=1" gets "&schema=t...", one without a query gets "?schema=t...".
    return base + (base.contains(QLatin1Char('?')) ? QLatin1Char('&') : QLatin1Char('?')) +
           QStringLiteral("schema=") + schema;
}

QString NewServerLocationWithPassword()
{
    // An empty address stays empty, as there is nothing to replace.
    return NewServerLocation().replace(QStringLiteral("://quillmar@"),
                                       QStringLiteral("://quillmar_pw@"));
}

QString TestServerPassword()
{
    return QStringLiteral("test-only-password"); // set by scripts/test-server.sh
}

const char* EngineName(Engine engine)
{
    return engine == Engine::File ? "File" : "Server";
}

} // namespace quillmar::test
