#pragma once

#include "core/services/LiveHostMetrics.h"

#include <QDateTime>
#include <QFuture>
#include <QPromise>
#include <QString>

#include <memory>
#include <optional>

namespace kelvo::test {

// Readings and a clock for a LiveHostMetrics under test. Every field is read when the sampler
// asks, so a test changes them between passes. Keep the object alive as long as the sampler.
struct FakeMetricsSources
{
    QDateTime now = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);

    // The engine's report; nothing makes the run fail with `statusError`.
    std::optional<StatusSnapshot> status = StatusSnapshot{};
    QString statusError = QStringLiteral("Kelvo engine exited with code 3");
    // While true, runs wait until release() is called.
    bool holdStatus = false;

    std::optional<double> gpuLoad;
    MacSystemReports::HIDTemps temperatures;
    QList<ProcessBlock> processes;
    std::optional<WiFiSignal> wifi;
    std::optional<QString> route;
    std::optional<int> pressureLevel;
    std::optional<FileSystemSpace> space;

    int statusRuns = 0;
    int pressureReads = 0;
    QStringList spaceQueries;

    LiveHostMetrics::Sources sources();
    // Answers the held run with the current `status` (or its failure).
    void release();
    void advance(double seconds) { now = now.addMSecs(qRound64(seconds * 1000)); }

private:
    QFuture<StatusSnapshot> answer();
    std::shared_ptr<QPromise<StatusSnapshot>> m_held;
};

// One pass, waited for with the event loop running; false when it did not end in time.
bool passOnce(LiveHostMetrics &sampler, int timeoutMs = 10000);

} // namespace kelvo::test
