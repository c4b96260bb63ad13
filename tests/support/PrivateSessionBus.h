/*
 * Launches a dbus-daemon child process and keeps the address it prints, which is set only once
 * start() has returned true; the destructor stops the daemon.
 */
#pragma once

#include "support/AsyncWait.h"

#include <QProcess>
#include <QString>

namespace kelvo::test {

// A dbus-daemon of the test's own, so services can be faked on a session bus.
class PrivateSessionBus
{
public:
    bool start()
    {
        // Without --nofork the daemon could detach, and terminate() would no longer reach it.
        m_daemon.start(QStringLiteral("dbus-daemon"),
                       {QStringLiteral("--session"), QStringLiteral("--nofork"),
                        QStringLiteral("--print-address=1")});
        if (!m_daemon.waitForStarted(5000))
            return false;
        // The address arrives on stdout as one line, so wait for a whole line.
        if (!waitUntil([&] { return m_daemon.canReadLine(); }, 5000))
            return false;
        m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
        return !m_address.isEmpty();
    }
    ~PrivateSessionBus()
    {
        m_daemon.terminate();
        m_daemon.waitForFinished(3000);
    }
    const QString &address() const { return m_address; }

private:
    QProcess m_daemon;
    QString m_address;
};

} // namespace kelvo::test
