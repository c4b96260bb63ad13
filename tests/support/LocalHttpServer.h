#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QTcpServer>
#include <QUrl>
#include <QUrlQuery>

#include <functional>
#include <memory>

class QTcpSocket;

namespace kelvo::test {

// A small HTTP/1.1 server on 127.0.0.1 for tests of web clients. It lives on the thread that
// creates it and answers from that thread's event loop, so the client under test must be
// asynchronous (QNetworkAccessManager on the same thread is) or run on another thread while
// the test spins the event loop.
//
// With Transport::Https it speaks TLS with the test certificate (support/TestCertificate.h),
// which the process then trusts.
class LocalHttpServer : public QObject
{
    Q_OBJECT
public:
    struct Request
    {
        QByteArray method;
        QByteArray target; // as sent: path and query, still encoded
        QString path;      // decoded path without the query
        QUrlQuery query;
        QHash<QByteArray, QByteArray> headers; // names in lower case
        QByteArray body;

        // Query items in the order the client sent them, still encoded.
        QList<QPair<QString, QString>> queryItems() const;
    };

    struct Response
    {
        int status = 200;
        QByteArray body;
        QByteArray contentType = "application/json";
        QList<QPair<QByteArray, QByteArray>> headers;
        int delayMs = 0;   // answer after this long
        bool hang = false; // never answer; the connection stays open until the client gives up
        bool drop = false; // close the connection without answering
        // The Content-Length announced instead of the body's own (a body cut short).
        qint64 announcedLength = -1;

        static Response json(const QByteArray &body, int status = 200);
    };

    using Handler = std::function<Response(const Request &)>;

    enum class Transport { Http, Https };

    explicit LocalHttpServer(QObject *parent = nullptr);
    explicit LocalHttpServer(Transport transport, QObject *parent = nullptr);
    ~LocalHttpServer() override;

    bool isListening() const { return m_server->isListening(); }
    quint16 port() const { return m_server->serverPort(); }
    // "http://127.0.0.1:<port>" ("https://…" over TLS), with the given path appended.
    QUrl url(const QString &path = QString()) const;

    // Answers requests for an exact path; the newest route for a path wins.
    void route(const QString &path, Handler handler);
    void route(const QString &path, const Response &response);
    // Answers every path that has no route; 404 by default.
    void setFallback(Handler handler);

    QList<Request> requests() const { return m_requests; }
    QList<Request> requests(const QString &path) const;
    int requestCount(const QString &path = QString()) const;
    void clearRequests() { m_requests.clear(); }

    // Connections still open, hung ones included.
    int openConnections() const;

signals:
    void requestReceived(const kelvo::test::LocalHttpServer::Request &request);

private:
    void onNewConnection();
    void onReadyRead(QTcpSocket *socket);
    void answer(QTcpSocket *socket, const Request &request);
    static void write(QTcpSocket *socket, const Response &response);

    Transport m_transport = Transport::Http;
    std::unique_ptr<QTcpServer> m_server;
    QHash<QString, Handler> m_routes;
    Handler m_fallback;
    QList<Request> m_requests;
    QHash<QTcpSocket *, QByteArray> m_buffers;
};

} // namespace kelvo::test
