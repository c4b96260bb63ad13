/*
 * Accepts local connections, reads one request head from each and then either refuses it or joins
 * the client to a socket on the fixed target port. onClientData() handles a client only until its
 * head is complete; after that, lambdas pass bytes both ways from the event loop. The application
 * proxy is process-wide, so it affects other network code while this object lives.
 */
#include "support/LocalConnectProxy.h"

#include <QHostAddress>
#include <QNetworkProxy>
#include <QPointer>
#include <QTcpSocket>

namespace kelvo::test {

LocalConnectProxy::LocalConnectProxy(quint16 targetPort, QObject *parent)
    : QObject(parent), m_target(targetPort)
{
    connect(&m_server, &QTcpServer::newConnection, this, &LocalConnectProxy::onNewConnection);
    // Port 0 lets the system pick a free port, so listening has to come before serverPort() is
    // read.
    m_server.listen(QHostAddress::LocalHost, 0);
    QNetworkProxy::setApplicationProxy(QNetworkProxy(
        QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), m_server.serverPort()));
}

LocalConnectProxy::~LocalConnectProxy()
{
    QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::NoProxy));
}

void LocalConnectProxy::onNewConnection()
{
    while (QTcpSocket *client = m_server.nextPendingConnection()) {
        client->setParent(this);
        connect(client, &QTcpSocket::readyRead, this, [this, client] { onClientData(client); });
        connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
    }
}

void LocalConnectProxy::onClientData(QTcpSocket *client)
{
    // A head may arrive in pieces. The part read so far is kept as a property of the socket and so
    // goes away with it.
    QByteArray head = client->property("head").toByteArray() + client->readAll();
    const qsizetype end = head.indexOf("\r\n\r\n");
    if (end < 0) {
        client->setProperty("head", head);
        return;
    }
    // The head is read once; from here on the bytes are the tunnel's.
    disconnect(client, &QTcpSocket::readyRead, this, nullptr);
    const QByteArray requestLine = head.left(head.indexOf("\r\n"));
    const QList<QByteArray> parts = requestLine.split(' ');
    if (parts.value(0) != "CONNECT") {
        m_plain << requestLine;
        client->write("HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        client->disconnectFromHost();
        return;
    }
    // For "CONNECT downloads.kelvo.test:443 HTTP/1.1" this records "downloads.kelvo.test:443". The
    // name is not looked up; the connection goes to m_target.
    m_tunnels << parts.value(1);
    // Anything after the four bytes of the blank line already belongs to the tunnel and waits here
    // until the target is connected.
    const QByteArray early = head.mid(end + 4);

    auto *upstream = new QTcpSocket(client);
    QPointer<QTcpSocket> guardedClient(client);
    connect(upstream, &QTcpSocket::connected, client, [client, upstream, early] {
        client->write("HTTP/1.1 200 Connection established\r\n\r\n");
        if (!early.isEmpty()) {
            upstream->write(early);
        }
        connect(client, &QTcpSocket::readyRead, upstream,
                [client, upstream] { upstream->write(client->readAll()); });
        connect(upstream, &QTcpSocket::readyRead, client,
                [client, upstream] { client->write(upstream->readAll()); });
        // Bytes that came while the target was connecting raised readyRead with no slot attached,
        // so they are passed on by hand, after the early ones to keep their order.
        if (client->bytesAvailable() > 0) {
            upstream->write(client->readAll());
        }
    });
    // The server's close (or failure) ends the tunnel once its last bytes are passed on.
    const auto finish = [guardedClient, upstream] {
        // An error and a disconnect can both arrive for one close. After the first, the client is
        // no longer in ConnectedState, so the second does nothing.
        if (guardedClient && guardedClient->state() == QAbstractSocket::ConnectedState) {
            guardedClient->write(upstream->readAll());
            guardedClient->disconnectFromHost();
        }
    };
    connect(upstream, &QTcpSocket::disconnected, client, finish);
    connect(upstream, &QTcpSocket::errorOccurred, client, finish);
    connect(client, &QTcpSocket::disconnected, upstream,
            [upstream] { upstream->disconnectFromHost(); });
    upstream->connectToHost(QHostAddress::LocalHost, m_target);
}

} // namespace kelvo::test
