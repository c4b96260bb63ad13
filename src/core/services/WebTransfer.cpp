/*
 * Runs one HTTP GET to its end on the calling thread by spinning a local event loop, collecting
 * the body in memory or in a file. The reply's signals feed the body, the redirect decision and
 * the progress fraction, all held in locals of get(). Once the loop ends, the outcome is judged in
 * a fixed order: a failed file write, then a failed transfer, then the answer itself. A saved body
 * survives only if that order reaches keep().
 */
#include "core/services/WebTransfer.h"

#include "platform/SystemError.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QThread>
#include <QTimer>
#include <QUuid>

#include <cerrno>

namespace kelvo {

TransferError::TransferError(const QString &description) : m_description(description)
{
    // what() returns a pointer into these bytes, so they must live as long as the exception.
    m_what = m_description.toUtf8();
}

namespace WebTransfer {
namespace {

// A body written straight through to its file, every write checked; removed unless kept.
class BodyFile
{
public:
    explicit BodyFile(const QString &folder)
    {
        const QString name =
            QStringLiteral("/.download-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
        m_file.setFileName(folder + name);
        // NewOnly refuses a name that already exists, and Unbuffered lets a disk error show at the
        // write that caused it.
        if (!m_file.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered)) {
            throw SystemError(QStringLiteral("Cannot create"), m_file.fileName(), errnoOr(EIO));
        }
    }
    ~BodyFile()
    {
        if (!m_kept) {
            m_file.close();
            m_file.remove();
        }
    }
    BodyFile(const BodyFile &) = delete;
    BodyFile &operator=(const BodyFile &) = delete;

    bool write(const QByteArray &bytes)
    {
        // Nothing is written after the first failure, so m_errno keeps the cause of that one.
        if (!m_ok) {
            return false;
        }
        const qint64 written = m_file.write(bytes);
        if (written != bytes.size()) {
            m_errno = errnoOr(ENOSPC);
            m_ok = false;
        }
        return m_ok;
    }
    QString keep()
    {
        m_file.close();
        // From here the destructor leaves the file alone and the caller owns it.
        m_kept = true;
        return m_file.fileName();
    }
    bool ok() const { return m_ok; }
    [[noreturn]] void fail() const
    {
        throw SystemError(QStringLiteral("Cannot write"), m_file.fileName(), m_errno);
    }

private:
    static int errnoOr(int fallback) { return errno != 0 ? errno : fallback; }

    QFile m_file;
    bool m_ok = true;
    bool m_kept = false;
    int m_errno = 0;
};

} // namespace

Response get(const Request &request)
{
    Q_ASSERT(QThread::currentThread() != qApp->thread());

    std::optional<BodyFile> file;
    if (!request.saveInFolder.isEmpty()) {
        // Created before the request is sent, so a folder that cannot be written fails without
        // network traffic.
        file.emplace(request.saveInFolder);
    }

    QNetworkAccessManager network;
    network.setCookieJar(nullptr);
    QNetworkRequest http(request.url);
    http.setTransferTimeout(request.timeoutMs);
    http.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    http.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    http.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    http.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    http.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);
    // The user-verified policy holds each redirect until redirectAllowed() is emitted, which lets
    // the handler below check the scheme first.
    http.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                      request.redirects == Redirects::None
                          ? QNetworkRequest::ManualRedirectPolicy
                          : QNetworkRequest::UserVerifiedRedirectPolicy);

    Response response;
    std::optional<double> fraction;
    QEventLoop loop;
    QNetworkReply *reply = network.get(http);

    QObject::connect(reply, &QNetworkReply::redirected, reply, [&](const QUrl &target) {
        if (target.scheme() == QLatin1String("https")) {
            emit reply->redirectAllowed();
            return;
        }
        // Set before abort(), whose cancellation error would otherwise be thrown as a
        // TransferError after the loop.
        response.redirectRefused = true;
        reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [&] {
        const QByteArray chunk = reply->readAll();
        if (!file) {
            response.body += chunk;
        } else if (!file->write(chunk)) {
            // Only ends the transfer; the SystemError is thrown after the loop, not through Qt's
            // signal delivery.
            reply->abort();
        }
    });
    QObject::connect(
        reply, &QNetworkReply::downloadProgress, reply, [&](qint64 received, qint64 total) {
            // Qt reports -1 for an unknown total. 512 of 2048 bytes gives 0.25.
            fraction = total > 0 ? std::optional<double>(double(received) / total) : std::nullopt;
        });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);

    QTimer poller;
    if (request.progress) {
        poller.setInterval(request.pollMs);
        // Reports the last known fraction on each tick, so the callback also runs while no data
        // arrives.
        QObject::connect(&poller, &QTimer::timeout, &loop, [&] { request.progress(fraction); });
        poller.start();
    }
    // If the reply had already finished, its quit() would be spent and exec() would never return.
    if (!reply->isFinished()) {
        loop.exec();
    }
    poller.stop();

    // Picks up bytes that no readyRead handler has taken.
    const QByteArray rest = reply->readAll();
    if (!file) {
        response.body += rest;
    } else {
        file->write(rest);
    }
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    response.status = status.isValid() ? status.toInt() : 0;
    response.url = reply->url();
    // The manual policy hands back the redirect response itself, so refusal is read from it: a 302
    // with Location counts, a 304 without one does not.
    if (request.redirects == Redirects::None && response.status >= 300 && response.status < 400 &&
        reply->hasRawHeader("Location")) {
        response.redirectRefused = true;
    }
    const QNetworkReply::NetworkError error = reply->error();
    const QString errorText = reply->errorString();
    // The reply goes while the manager and the locals its handlers capture still exist; what is
    // needed from it was copied above.
    delete reply;

    // Checked first, because the abort after a failed write also leaves a network error that would
    // hide the real cause.
    if (file && !file->ok()) {
        file->fail();
    }
    // A refused redirect ends with the redirect as the answer; an HTTP error status is an
    // answer too. Only a missing or broken answer is a transport failure (a 200 cut short
    // among them).
    if (!response.redirectRefused) {
        // Qt sets an error for statuses such as 404 too, so with a status present the error counts
        // only for a 200.
        if (!status.isValid() || (error != QNetworkReply::NoError && response.status == 200)) {
            throw TransferError(errorText);
        }
    }
    if (file && response.status == 200 && !response.redirectRefused) {
        response.savedFile = file->keep();
    }
    return response;
}

} // namespace WebTransfer
} // namespace kelvo
