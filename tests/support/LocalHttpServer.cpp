/*
 * Turns bytes from local sockets into recorded requests and canned answers. Each connection has an
 * entry in m_buffers from acceptance to disconnection; onReadyRead() collects bytes there, cuts
 * out complete requests, records and announces them, and hands them to answer(). That picks a
 * handler by exact path or the fallback, and write() sends the result and closes. Everything runs
 * in slots on the server's thread, without locks, so handlers run there too.
 */
#include "support/LocalHttpServer.h"

#include "support/TestCertificate.h"

#include <QHostAddress>
#include <QPointer>
#include <QSslConfiguration>
#include <QSslServer>
#include <QTcpSocket>
#include <QTimer>

namespace kelvo::test {
namespace {

// An unlisted status still gets a phrase: 418 goes out as "HTTP/1.1 418 Status".
QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 204:
        return "No Content";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 400:
        return "Bad Request";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 429:
        return "Too Many Requests";
    case 500:
        return "Internal Server Error";
    case 503:
        return "Service Unavailable";
    default:
        return "Status";
    }
}

} // namespace

QList<QPair<QString, QString>> LocalHttpServer::Request::queryItems() const
{
    // Escapes stay as they are, so "a%20b" is returned as "a%20b", which lets a test check the
    // client's own encoding.
    return query.queryItems(QUrl::FullyEncoded);
}

LocalHttpServer::Response LocalHttpServer::Response::json(const QByteArray &body, int status)
{
    Response response;
    response.status = status;
    response.body = body;
    return response;
}

LocalHttpServer::LocalHttpServer(QObject *parent) : LocalHttpServer(Transport::Http, parent)
{
}

LocalHttpServer::LocalHttpServer(Transport transport, QObject *parent)
    : QObject(parent), m_transport(transport)
{
    // The fallback is in place before listening starts, so answer() can call it without checking
    // for an empty function.
    m_fallback = [](const Request &) {
        Response response;
        response.status = 404;
        response.contentType = "text/plain";
        response.body = "not found";
        return response;
    };
    if (transport == Transport::Https) {
        auto server = std::make_unique<QSslServer>();
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setLocalCertificate(TestCertificate::certificate());
        tls.setPrivateKey(TestCertificate::key());
        server->setSslConfiguration(tls);
        // Trust is set for the whole process, not just for this server.
        TestCertificate::trust();
        // A TLS connection is handed over once its handshake is done.
        connect(server.get(), &QTcpServer::pendingConnectionAvailable, this,
                &LocalHttpServer::onNewConnection);
        m_server = std::move(server);
    } else {
        m_server = std::make_unique<QTcpServer>();
        connect(m_server.get(), &QTcpServer::newConnection, this,
                &LocalHttpServer::onNewConnection);
    }
    // Listening comes last, with the TLS settings and the signal in place. Port 0 takes any free
    // port, which port() and url() then report.
    m_server->listen(QHostAddress::LocalHost, 0);
}

LocalHttpServer::~LocalHttpServer()
{
    const auto sockets = m_buffers.keys();
    for (QTcpSocket *socket : sockets) {
        // abort() emits disconnected, whose slot removes from m_buffers. Cutting the connections
        // to this object first keeps that slot from running during destruction.
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
    }
}

// The path should be empty or start with a slash; QUrl treats a relative path after a host as
// invalid.
QUrl LocalHttpServer::url(const QString &path) const
{
    QUrl url;
    url.setScheme(m_transport == Transport::Https ? QStringLiteral("https")
                                                  : QStringLiteral("http"));
    url.setHost(QStringLiteral("127.0.0.1"));
    url.setPort(port());
    url.setPath(path);
    return url;
}

void LocalHttpServer::route(const QString &path, Handler handler)
{
    m_routes.insert(path, std::move(handler));
}

void LocalHttpServer::route(const QString &path, const Response &response)
{
    // The response is copied into the handler, so the caller's later changes to it have no effect
    // and each request gets the same answer.
    route(path, [response](const Request &) { return response; });
}

void LocalHttpServer::setFallback(Handler handler)
{
    m_fallback = std::move(handler);
}

QList<LocalHttpServer::Request> LocalHttpServer::requests(const QString &path) const
{
    QList<Request> found;
    for (const Request &request : m_requests) {
        if (request.path == path) {
            found << request;
        }
    }
    return found;
}

int LocalHttpServer::requestCount(const QString &path) const
{
    // A null path, the default, counts every request. An empty string that is not null is matched
    // as a path instead.
    return path.isNull() ? int(m_requests.size()) : int(requests(path).size());
}

int LocalHttpServer::openConnections() const
{
    int open = 0;
    for (auto it = m_buffers.constBegin(); it != m_buffers.constEnd(); ++it) {
        // A socket that is closing stays in m_buffers until it has disconnected, so the state is
        // checked as well.
        if (it.key()->state() == QAbstractSocket::ConnectedState) {
            ++open;
        }
    }
    return open;
}

void LocalHttpServer::onNewConnection()
{
    // One signal may stand for several waiting connections, so the queue is emptied each time.
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        m_buffers.insert(socket, QByteArray());
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            m_buffers.remove(socket);
            socket->deleteLater();
        });
    }
}

// Handles whatever has arrived: part of a request stays buffered for the next call, and several
// requests in one read are taken in turn. The loop ends when bytes are missing or the socket is
// closing or gone.
void LocalHttpServer::onReadyRead(QTcpSocket *socket)
{
    m_buffers[socket] += socket->readAll();
    for (;;) {
        // Looked up again each round: answering may close and forget the socket.
        const auto slot = m_buffers.find(socket);
        if (slot == m_buffers.end() || socket->state() != QAbstractSocket::ConnectedState) {
            return;
        }
        QByteArray &buffer = *slot;
        const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
        if (headerEnd < 0) {
            return;
        }
        // Splitting at the line feed leaves a carriage return on each line, which trimmed()
        // removes.
        const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
        Request request;
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        request.method = first.value(0);
        request.target = first.value(1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines.at(i).trimmed();
            const qsizetype colon = line.indexOf(':');
            // Lines without a name before the colon are skipped. A repeated header keeps its last
            // value.
            if (colon > 0) {
                request.headers.insert(line.left(colon).trimmed().toLower(),
                                       line.mid(colon + 1).trimmed());
            }
        }
        // A missing or unreadable length counts as 0, so the request is taken to have no body.
        const qsizetype length = request.headers.value("content-length", "0").toLongLong();
        // With headerEnd at 60 and a length of 5, the request is complete at 60 + 4 + 5 = 69
        // bytes.
        if (buffer.size() < headerEnd + 4 + length) {
            return; // the body is still coming
        }
        request.body = buffer.mid(headerEnd + 4, length);
        // The request is taken out before anything is called with it. The reference into m_buffers
        // must not be used after answer(), which may remove the entry.
        buffer.remove(0, headerEnd + 4 + length);

        const QUrl target = QUrl::fromEncoded(request.target);
        // path() decodes, so "/a%20b" matches a route for "/a b"; the query keeps its escapes.
        request.path = target.path();
        request.query = QUrlQuery(target.query(QUrl::FullyEncoded));
        // Recorded before the signal and the handler, so both already find this request in
        // requests().
        m_requests << request;
        emit requestReceived(request);
        answer(socket, request);
    }
}

// The handler runs at once even for a delayed response; only the writing waits. If several flags
// are set, hang wins over drop, and drop over the delay.
void LocalHttpServer::answer(QTcpSocket *socket, const Request &request)
{
    const auto route = m_routes.constFind(request.path);
    const Response response =
        route != m_routes.constEnd() ? (*route)(request) : m_fallback(request);
    if (response.hang) {
        return;
    }
    if (response.drop) {
        socket->abort();
        return;
    }
    if (response.delayMs <= 0) {
        write(socket, response);
        return;
    }
    // The client may leave during the delay, and the guard then turns the write into nothing. With
    // this object as context, the timer also ends with the server.
    QPointer<QTcpSocket> guarded(socket);
    QTimer::singleShot(response.delayMs, this, [guarded, response] {
        if (guarded) {
            write(guarded, response);
        }
    });
}

void LocalHttpServer::write(QTcpSocket *socket, const Response &response)
{
    QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' +
                      reasonPhrase(response.status) + "\r\n";
    head += "Content-Type: " + response.contentType + "\r\n";
    // An announcedLength of 100 with a 10-byte body makes the client see the connection close 90
    // bytes early. Zero is a real announcement; only negative values mean the body's own size.
    head += "Content-Length: " +
            QByteArray::number(response.announcedLength >= 0 ? response.announcedLength
                                                             : response.body.size()) +
            "\r\n";
    for (const auto &[name, value] : response.headers) {
        head += name + ": " + value + "\r\n";
    }
    // One request per connection keeps the server simple; clients reconnect.
    head += "Connection: close\r\n\r\n";
    socket->write(head + response.body);
    // The socket closes after the pending bytes are written. It leaves ConnectedState here, which
    // stops the loop in onReadyRead() for an immediate answer.
    socket->disconnectFromHost();
}

} // namespace kelvo::test
