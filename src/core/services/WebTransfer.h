#pragma once

#include <QByteArray>
#include <QException>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace kelvo {

// The transfer itself failed: no answer (refused, unreachable, TLS refused, timed out), or an
// answer cut short. Carries the network's description.
class TransferError : public QException
{
public:
    explicit TransferError(const QString &description);

    const QString &errorDescription() const { return m_description; }
    const char *what() const noexcept override { return m_what.constData(); }

    void raise() const override { throw *this; }
    TransferError *clone() const override { return new TransferError(*this); }

private:
    QString m_description;
    QByteArray m_what;
};

// One GET over its own QNetworkAccessManager (no cache, no stored cookies or credentials),
// blocking the calling thread until it ends. For the update checker's and the installer's
// steps, which already run on a pool thread: never call it on the GUI thread.
namespace WebTransfer {

enum class Redirects {
    // Redirects to https addresses are followed; one to any other scheme is not requested at
    // all, and its redirect response is the answer.
    HttpsOnly,
    // No redirect is followed: a redirect response is the answer.
    None,
};

// Called every pollMs while the transfer runs, on the calling thread: the share of the body
// received, or nothing while its length is unknown.
using Progress = std::function<void(std::optional<double> fraction)>;

struct Request
{
    QUrl url;
    // The transfer fails when no data moves for this long.
    int timeoutMs = 60000;
    Redirects redirects = Redirects::HttpsOnly;
    // When set, the body goes to a new hidden file in this folder instead of memory.
    QString saveInFolder;
    Progress progress;
    int pollMs = 100;
};

struct Response
{
    int status = 0;
    // The address that gave this answer, after the redirects that were followed.
    QUrl url;
    // A redirect was not followed (Redirects::None, or not to https).
    bool redirectRefused = false;
    QByteArray body;
    // The file holding the body of a 200 answer whose redirects were all followed, when it was
    // saved; the caller moves or removes it. Any other answer leaves no file.
    QString savedFile;
};

// Throws TransferError when no complete answer came, SystemError when the body could not be
// saved (nothing is left behind then). Any HTTP status is an answer.
Response get(const Request &request);

} // namespace WebTransfer
} // namespace kelvo
