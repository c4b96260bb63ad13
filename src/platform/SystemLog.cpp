/*
 * Sends each message either to a replacement function or to syslog, with one mutex guarding the
 * replacement.
 */
#include "platform/SystemLog.h"

#include <QMutex>

#include <syslog.h>

namespace kelvo::SystemLog {
namespace {

QMutex &sinkMutex()
{
    static QMutex mutex;
    return mutex;
}

std::function<void(const QString &)> &sink()
{
    static std::function<void(const QString &)> replacement;
    return replacement;
}

} // namespace

void error(const QString &message)
{
    {
        // Held while the sink runs, so a sink must not call error() or setSinkForTesting(): the
        // mutex is not recursive.
        QMutexLocker lock(&sinkMutex());
        if (sink()) {
            sink()(message);
            return;
        }
    }
    syslog(LOG_ERR, "%s", message.toUtf8().constData());
}

void setSinkForTesting(std::function<void(const QString &)> replacement)
{
    QMutexLocker lock(&sinkMutex());
    sink() = std::move(replacement);
}

} // namespace kelvo::SystemLog
