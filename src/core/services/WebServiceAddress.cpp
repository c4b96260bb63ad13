/*
 * Decides which addresses web services may be reached at and builds request URLs from them. base()
 * reads the setting afresh on each call and passes it through isAcceptable(); withPath() checks
 * nothing itself.
 */
#include "core/services/WebServiceAddress.h"

#include <QHostAddress>
#include <QSettings>

namespace kelvo::WebServiceAddress {
namespace {

bool isLoopbackHost(const QString &host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) {
        return true;
    }
    // A host that is not an IP literal gives a null address, so other names are refused without a
    // DNS lookup.
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

} // namespace

bool isAcceptable(const QUrl &url)
{
    if (!url.isValid() || url.host().isEmpty()) {
        return false;
    }
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https")) {
        return true;
    }
    return scheme == QLatin1String("http") && isLoopbackHost(url.host());
}

std::optional<QUrl> base(const QString &key, const QString &defaultAddress)
{
    const QString text = QSettings().value(key, defaultAddress).toString().trimmed();
    const QUrl url(text, QUrl::StrictMode);
    // withPath() changes only the path, so a query or fragment here would end up in each URL built
    // from this base.
    if (!isAcceptable(url) || url.hasQuery() || url.hasFragment()) {
        return std::nullopt;
    }
    return url;
}

QUrl withPath(const QUrl &base, const QString &path)
{
    QUrl url = base;
    QString prefix = base.path();
    // "/api/" with "/v1" gives "/api/v1"; the slash between them has to come with the appended
    // path.
    while (prefix.endsWith(QLatin1Char('/'))) {
        prefix.chop(1);
    }
    url.setPath(prefix + path);
    return url;
}

} // namespace kelvo::WebServiceAddress
