#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QTcpServer>

class QTcpSocket;

namespace kelvo::test {

// An HTTP proxy on 127.0.0.1 that tunnels every CONNECT to one local server, whatever host the
// client named. With it installed as the application's proxy, a client can reach
// "https://downloads.kelvo.test/…" (no port) on a local TLS server, so rules about hosts and
// ports are tested as written. Plain proxied requests are recorded and refused with 502.
//
// Requests to loopback addresses never go through an application proxy; they stay direct.
class LocalConnectProxy : public QObject
{
    Q_OBJECT
public:
    // Tunnels to 127.0.0.1:targetPort and installs itself as the application proxy until it goes.
    explicit LocalConnectProxy(quint16 targetPort, QObject *parent = nullptr);
    ~LocalConnectProxy() override;

    // "host:port" of every CONNECT, in order.
    QList<QByteArray> tunnels() const { return m_tunnels; }
    // The request lines of plain (unencrypted) requests the proxy refused.
    QList<QByteArray> plainRequests() const { return m_plain; }

private:
    void onNewConnection();
    void onClientData(QTcpSocket *client);

    quint16 m_target;
    QTcpServer m_server;
    QList<QByteArray> m_tunnels;
    QList<QByteArray> m_plain;
};

} // namespace kelvo::test
