/*
 * Times one download and turns the byte count into a speed. The reply's handlers share a single
 * state object: the read handler counts and discards data and stops the transfer at the cap, and
 * the finished handler alone settles the promise once a request has been sent. The speed function
 * is a thin step on top of the measurement.
 */
#include "core/services/NetworkSpeedTest.h"

#include "core/services/NetworkSession.h"
#include "core/services/WebServiceAddress.h"

#include <QElapsedTimer>
#include <QNetworkReply>
#include <QPromise>
#include <QUrlQuery>

#include <memory>

namespace kelvo::NetworkSpeedTest {
namespace {

// Held by shared pointer in both handlers, so it outlives measure() and lasts as long as the
// reply's connections.
struct Run
{
    QElapsedTimer clock;
    qint64 bytes = 0;
    // Stopped at 5,000,000 bytes: the abort that follows is not a failure.
    bool enough = false;
    // Time at which the cap was reached; meaningful only when enough is set.
    qint64 elapsedNs = 0;
    QPromise<std::optional<Measurement>> promise;

    void finish(std::optional<Measurement> measured)
    {
        promise.addResult(measured);
        promise.finish();
    }
};

} // namespace

std::optional<double> megabits(qint64 bytes, double seconds)
{
    // Written as a negation so that a NaN time is refused as well as zero and negative ones.
    if (!(seconds > 0)) {
        return std::nullopt;
    }
    // 5,000,000 bytes in 2 seconds are 40,000,000 bits, which gives 20.
    return double(bytes) * 8 / seconds / 1000000;
}

QFuture<std::optional<double>> roughMbps()
{
    return measure().then([](const std::optional<Measurement> &measured) {
        return measured ? megabits(measured->bytes, measured->seconds) : std::nullopt;
    });
}

QFuture<std::optional<Measurement>> measure()
{
    auto run = std::make_shared<Run>();
    run->promise.start();
    const QFuture<std::optional<Measurement>> future = run->promise.future();

    const std::optional<QUrl> base =
        WebServiceAddress::base(QString::fromUtf8(kAddressKey), QString::fromUtf8(kDefaultAddress));
    if (!base) {
        run->finish(std::nullopt);
        return future;
    }
    QUrl url = WebServiceAddress::withPath(*base, QStringLiteral("/__down"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("bytes"), QString::number(kBytes));
    url.setQuery(query);

    // Started before the request is sent, so connection set-up and redirects count towards the
    // time.
    run->clock.start();
    QNetworkReply *reply = NetworkSession::get(url);
    // Read and dropped as they come, so the answer never sits in memory.
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, run] {
        if (run->enough) {
            return;
        }
        char buffer[65536];
        while (reply->bytesAvailable() > 0) {
            const qint64 got = reply->read(buffer, sizeof buffer);
            if (got <= 0) {
                break;
            }
            run->bytes += got;
        }
        if (run->bytes >= kBytes) {
            // The last read may overshoot the cap; the surplus is cut so that the figure never
            // exceeds kBytes.
            run->bytes = kBytes;
            run->enough = true;
            // The time is taken, and enough set, before abort(), since aborting runs the finished
            // handler, which needs both.
            run->elapsedNs = run->clock.nsecsElapsed();
            reply->abort();
        }
    });
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, run] {
        reply->deleteLater();
        const qint64 elapsed = run->enough ? run->elapsedNs : run->clock.nsecsElapsed();
        const int status = NetworkSession::status(reply);
        // Checked for capped transfers too: a large error page can also reach the cap, and its
        // bytes must not become a speed.
        if (status < 200 || status > 299) {
            run->finish(std::nullopt);
            return;
        }
        if (!run->enough) {
            // Data left in the buffer has not been counted by the read handler, so it is added
            // before the total is capped.
            run->bytes += reply->readAll().size();
            // A time-out is no answer; a 2xx body cut short still counts what came.
            if (reply->error() == QNetworkReply::OperationCanceledError ||
                reply->error() == QNetworkReply::TimeoutError) {
                run->finish(std::nullopt);
                return;
            }
            run->bytes = std::min(run->bytes, kBytes);
        }
        run->finish(Measurement{run->bytes, double(elapsed) / 1e9});
    });
    return future;
}

} // namespace kelvo::NetworkSpeedTest
