#pragma once

#include "support/AsyncWait.h"
#include "support/TestEnvironment.h"

#include <QDBusConnection>
#include <QProcess>
#include <QStringList>

namespace kelvo::test {

// A private message bus of our own. Names in `activatable` get service files whose program
// fails to start, so the bus knows them without anyone owning them.
class PrivateBus
{
public:
    explicit PrivateBus(const QStringList &activatable = {})
    {
        const QString dir = makeTempDir(QStringLiteral("bus"));
        QString services;
        if (!activatable.isEmpty()) {
            for (const QString &name : activatable) {
                writeFile(dir + QStringLiteral("/services/") + name + QStringLiteral(".service"),
                          QStringLiteral("[D-BUS Service]\nName=%1\nExec=/bin/false\n")
                              .arg(name)
                              .toUtf8());
            }
            services = QStringLiteral("<servicedir>%1/services</servicedir>").arg(dir);
        }
        writeFile(
            dir + "/bus.conf",
            QStringLiteral("<busconfig><type>session</type>"
                           "<listen>unix:path=%1/socket</listen><auth>EXTERNAL</auth>%2"
                           "<policy context=\"default\"><allow send_destination=\"*\"/>"
                           "<allow receive_sender=\"*\"/><allow own=\"*\"/></policy></busconfig>")
                .arg(dir, services)
                .toUtf8());
        m_daemon.start(QStringLiteral("/usr/bin/dbus-daemon"),
                       {QStringLiteral("--config-file=") + dir + QStringLiteral("/bus.conf"),
                        QStringLiteral("--nofork"), QStringLiteral("--print-address")});
        if (!m_daemon.waitForStarted() ||
            !waitUntil([this] { return m_daemon.canReadLine(); }, 10000)) {
            return;
        }
        m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    }
    ~PrivateBus()
    {
        for (const QString &name : m_connections) {
            QDBusConnection::disconnectFromBus(name);
        }
        m_daemon.kill();
        m_daemon.waitForFinished();
    }
    PrivateBus(const PrivateBus &) = delete;
    PrivateBus &operator=(const PrivateBus &) = delete;

    // A connection under the given name; dropped with the bus.
    QDBusConnection connect(const QString &name)
    {
        m_connections << name;
        return QDBusConnection::connectToBus(m_address, name);
    }
    bool running() const { return !m_address.isEmpty(); }
    // For DBUS_SESSION_BUS_ADDRESS, when the code under test takes the session bus.
    const QString &address() const { return m_address; }

private:
    QProcess m_daemon;
    QString m_address;
    QStringList m_connections;
};

} // namespace kelvo::test
