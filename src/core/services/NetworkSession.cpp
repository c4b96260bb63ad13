/*
 * Sends GET requests through one access manager, created on first use, and polices their
 * redirects. A request takes the time-out in force when it is made and waits at each redirect
 * until the handler allows the target or aborts. The caller connects to the returned reply and
 * must delete it.
 */
#include "core/services/NetworkSession.h"

#include "core/services/WebServiceAddress.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <memory>

namespace kelvo::NetworkSession {
namespace {

constexpr int kTransferTimeoutMs = 60000;
int g_timeoutMs = 0;

} // namespace

QNetworkAccessManager &shared()
{
    // Never deleted, and tied to the thread of the first call, so that call must come from the GUI
    // thread.
    static QNetworkAccessManager *session = [] {
        auto *manager = new QNetworkAccessManager;
        manager->setCache(nullptr);
        return manager;
    }();
    return *session;
}

int transferTimeoutMs()
{
    return g_timeoutMs > 0 ? g_timeoutMs : kTransferTimeoutMs;
}

void setTransferTimeoutForTesting(int ms)
{
    g_timeoutMs = ms;
}

QNetworkReply *get(const QUrl &url)
{
    QNetworkRequest request(url);
    request.setTransferTimeout(transferTimeoutMs());
    // Under this policy Qt follows a redirect only after redirectAllowed() is emitted; without the
    // handler below the request would stall there.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    QNetworkReply *reply = shared().get(request);
    // Where the request stands now: once on https, every later hop must stay on https.
    auto secure = std::make_shared<bool>(url.scheme() == QLatin1String("https"));
    QObject::connect(reply, &QNetworkReply::redirected, reply, [reply, secure](const QUrl &target) {
        const bool https = target.scheme() == QLatin1String("https");
        // For loopback http, then https, then http, the second hop sets the flag and the third is
        // aborted.
        if (WebServiceAddress::isAcceptable(target) && (https || !*secure)) {
            *secure = *secure || https;
            emit reply->redirectAllowed();
        } else {
            reply->abort();
        }
    });
    return reply;
}

int status(const QNetworkReply *reply)
{
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

} // namespace kelvo::NetworkSession
