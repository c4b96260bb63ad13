#pragma once

#include <QNetworkRequest>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;

namespace kelvo {

// The one network session of the quick measurements (public address, speed test): one
// QNetworkAccessManager on the GUI thread, no cache. A transfer gives up after 60 seconds
// without data, as the platform's shared session does, and follows redirects only to
// acceptable web-service addresses (https, or loopback for tests), never down to plain http.
namespace NetworkSession {

QNetworkAccessManager &shared();

int transferTimeoutMs();
// Tests shorten the time-out; 0 restores 60 seconds.
void setTransferTimeoutForTesting(int ms);

// A GET on the shared session with the time-out and the redirect rule.
QNetworkReply *get(const QUrl &url);

// The reply's HTTP status, 0 when no answer came.
int status(const QNetworkReply *reply);

} // namespace NetworkSession
} // namespace kelvo
