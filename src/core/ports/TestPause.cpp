/*
 * Holds the process at a named point by means of two marker files, looking for the second every 10
 * ms.
 */
#include "TestPause.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QFile>
#include <QSet>
#include <QThread>

namespace quillmar::shell {

void PauseAt(const char* point)
{
    // Read once per process; changing the variable later has no effect.
    static const QByteArray asked = qgetenv("QUILLMAR_TEST_PAUSE");
    if (asked.isEmpty() || !asked.split(',').contains(QByteArray(point)))
        return;
    static QSet<QByteArray> passed;
    if (passed.contains(point))
        return;
    // Noted before the marker is made, so a point whose marker fails is not tried again.
    passed.insert(point);
    const QString base = QString::fromLocal8Bit(qgetenv("QUILLMAR_TEST_PAUSE_DIR")) +
                         QLatin1Char('/') + QLatin1String(point);
    QFile paused(base + QStringLiteral(".paused"));
    if (!paused.open(QIODevice::WriteOnly))
        return;
    paused.close();
    const QDeadlineTimer deadline(60000);
    while (!QFile::exists(base + QStringLiteral(".go")) && !deadline.hasExpired())
        QThread::msleep(10);
}

} // namespace quillmar::shell
