/*
 * Asks a configurable web service for this machine's address and delivers the answer through a
 * future. The body is gathered piece by piece under a size cap, then the finished handler passes
 * status and bytes to the validating function, which decides whether the text counts. The promise
 * is settled once: straight away when there is no usable service address, otherwise when the reply
 * finishes.
 */
#include "core/services/NetworkLiveExtras.h"

#include "core/services/NetworkSession.h"
#include "core/services/WebServiceAddress.h"

#include <QHostAddress>
#include <QNetworkReply>
#include <QPromise>
#include <QStringDecoder>

#include <memory>

namespace kelvo::NetworkLiveExtras {

std::optional<QString> addressFrom(int status, const QByteArray &body)
{
    if (status < 200 || status > 299 || body.size() > kMaxBody) {
        return std::nullopt;
    }
    // Stateless: a sequence cut off at the end is an error, not a remainder kept for later.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(body);
    // The address parser stops at a NUL and would pass whatever follows it unchecked.
    if (decoder.hasError() || text.contains(QChar(u'\0'))) {
        return std::nullopt;
    }
    const QHostAddress address(text.trimmed());
    if (address.isNull()) {
        return std::nullopt;
    }
    return text;
}

QFuture<std::optional<QString>> publicIP()
{
    auto promise = std::make_shared<QPromise<std::optional<QString>>>();
    promise->start();
    const QFuture<std::optional<QString>> future = promise->future();
    const auto finish = [promise](std::optional<QString> address) {
        promise->addResult(std::move(address));
        promise->finish();
    };

    const std::optional<QUrl> base =
        WebServiceAddress::base(QString::fromUtf8(kAddressKey), QString::fromUtf8(kDefaultAddress));
    if (!base) {
        finish(std::nullopt);
        return future;
    }
    QNetworkReply *reply = NetworkSession::get(*base);
    auto body = std::make_shared<QByteArray>();
    auto tooLong = std::make_shared<bool>(false);
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, body, tooLong] {
        // Reads at most one byte past the limit: with 200 bytes held it asks for up to 57, so
        // reaching 257 proves the answer too long.
        body->append(reply->read(kMaxBody + 1 - body->size()));
        if (body->size() > kMaxBody) {
            *tooLong = true;
            // The flag has to be set before this call, because abort() makes the reply finish and
            // the finished handler reads it.
            reply->abort();
        }
    });
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, body, tooLong, finish] {
        reply->deleteLater();
        if (*tooLong || reply->error() != QNetworkReply::NoError) {
            finish(std::nullopt);
            return;
        }
        // Picks up what is still buffered; the extra byte lets addressFrom() refuse an overlong
        // answer here too.
        body->append(reply->read(kMaxBody + 1 - body->size()));
        finish(addressFrom(NetworkSession::status(reply), *body));
    });
    return future;
}

} // namespace kelvo::NetworkLiveExtras
