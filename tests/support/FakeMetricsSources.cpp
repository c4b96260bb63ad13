/*
 * Feeds a LiveHostMetrics from plain fields. sources() returns callbacks that capture this object
 * and read the fields when called, counting some of the calls. A status run is answered at once,
 * or, with holdStatus, left pending until release(), which lets a test look at a pass while it is
 * under way.
 */
#include "support/FakeMetricsSources.h"

#include "core/cli/CLIError.h"
#include "support/AsyncWait.h"

namespace kelvo::test {

QFuture<StatusSnapshot> FakeMetricsSources::answer()
{
    auto promise = std::make_shared<QPromise<StatusSnapshot>>();
    promise->start();
    if (status) {
        promise->addResult(*status);
    } else {
        promise->setException(CLIError::adminRequired(statusError));
    }
    promise->finish();
    return promise->future();
}

LiveHostMetrics::Sources FakeMetricsSources::sources()
{
    LiveHostMetrics::Sources s;
    s.status = [this] {
        ++statusRuns;
        if (!holdStatus) {
            return answer();
        }
        // Only the latest held run can be released. Starting another one drops the earlier
        // promise, which cancels its future.
        m_held = std::make_shared<QPromise<StatusSnapshot>>();
        m_held->start();
        return m_held->future();
    };
    s.gpuLoad = [this] { return QtFuture::makeReadyFuture(gpuLoad); };
    s.temperatures = [this] { return QtFuture::makeReadyFuture(temperatures); };
    s.processes = [this] { return QtFuture::makeReadyFuture(processes); };
    s.wifi = [this] { return QtFuture::makeReadyFuture(wifi); };
    s.route = [this] { return route; };
    s.pressureLevel = [this] {
        ++pressureReads;
        return pressureLevel;
    };
    s.fileSystemSpace = [this](const QString &path) {
        spaceQueries.append(path);
        return space;
    };
    s.now = [this] { return now; };
    return s;
}

void FakeMetricsSources::release()
{
    if (!m_held) {
        return;
    }
    // The promise leaves the member before it is finished, because finishing may run continuations
    // at once and one of them could start a new held run. A second release() then finds nothing
    // and returns.
    const auto held = std::move(m_held);
    if (status) {
        held->addResult(*status);
    } else {
        held->setException(CLIError::adminRequired(statusError));
    }
    held->finish();
}

bool passOnce(LiveHostMetrics &sampler, int timeoutMs)
{
    sampler.collect();
    // No collection means that collect() started no pass to wait for.
    if (!sampler.collection()) {
        return false;
    }
    const QFuture<void> pass = *sampler.collection();
    return waitForFuture(pass, timeoutMs) && !sampler.inFlight();
}

} // namespace kelvo::test
