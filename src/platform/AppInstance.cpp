#include "platform/AppInstance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QStandardPaths>

#include <unistd.h>

namespace kelvo {
namespace {

constexpr int kConnectTimeoutMs = 1500;
const QByteArray kReopen = QByteArrayLiteral("reopen\n");

} // namespace

QString AppInstance::defaultName(const QString &dataFolder)
{
    // A short digest keeps the socket path within the system's limit for any folder name.
    const QString key = QString::fromLatin1(
        QCryptographicHash::hash(QDir::cleanPath(dataFolder).toUtf8(), QCryptographicHash::Sha256)
            .toHex()
            .left(16));
    // The user's own runtime folder (private to the user), so no one else can stand in.
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (!runtime.isEmpty()) {
        return runtime + QStringLiteral("/kelvo-instance-") + key;
    }
    return QStringLiteral("kelvo-%1-%2").arg(::getuid()).arg(key);
}

AppInstance::AppInstance(QString name, QObject *parent) : QObject(parent), m_name(std::move(name))
{
}

AppInstance::~AppInstance() = default;

bool AppInstance::tellRunning()
{
    QLocalSocket socket;
    socket.connectToServer(m_name);
    if (!socket.waitForConnected(kConnectTimeoutMs)) {
        return false;
    }
    socket.write(kReopen);
    socket.waitForBytesWritten(kConnectTimeoutMs);
    socket.disconnectFromServer();
    return true;
}

bool AppInstance::claim()
{
    if (m_server) {
        return true;
    }
    if (tellRunning()) {
        return false;
    }
    auto *server = new QLocalServer(this);
    // Only this user may knock.
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(m_name)) {
        // A socket left behind by a Kelvo that crashed: nobody answered above, so take it over.
        QLocalServer::removeServer(m_name);
        if (!server->listen(m_name)) {
            delete server;
            return true; // run anyway, just without the reopen hand-over
        }
    }
    m_server = server;
    connect(server, &QLocalServer::newConnection, this, &AppInstance::accept);
    return true;
}

void AppInstance::accept()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            // Only the one fixed word means anything; everything else is ignored.
            if (socket->canReadLine() && socket->readLine(64) == kReopen) {
                emit reopenRequested();
            }
            socket->disconnectFromServer();
        });
    }
}

} // namespace kelvo
