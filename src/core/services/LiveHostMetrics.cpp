/*
 * Samples the machine in passes, each a chain of callbacks around one shared Pass record.
 * collect() opens a pass, run() waits for the engine's status, readNatively() gathers the native
 * readings, merge() patches the record and finish() publishes it; an engine failure goes to fail()
 * instead. Both routes close with end(), which lets the next pass begin. The timer only triggers
 * passes, and the gate is asked before each timed one.
 */
#include "core/services/LiveHostMetrics.h"

#include "core/Concurrency.h"
#include "core/cli/CLIError.h"
#include "core/cli/FailureText.h"
#include "core/cli/MoleCLI.h"
#include "core/services/GPUInsights.h"
#include "core/services/KelvoRenderGate.h"
#include "core/services/ProcessReadings.h"
#include "platform/MemoryPressure.h"

#include <QPromise>

namespace kelvo {
namespace {

constexpr double kMaxTemperature = 150;

// Both bounds are exclusive. A NaN fails the comparisons too and counts as no reading.
bool plausibleTemperature(const std::optional<double> &degrees)
{
    return degrees && *degrees > 0 && *degrees < kMaxTemperature;
}

// The first of the two that is a plausible reading.
std::optional<double> chooseTemperature(const std::optional<double> &native,
                                        const std::optional<double> &engine)
{
    // With a native 0 and an engine 62 the result is 62; with 150 and 0 it is nothing.
    if (plausibleTemperature(native)) {
        return native;
    }
    return plausibleTemperature(engine) ? engine : std::nullopt;
}

} // namespace

// One pass's working record and the native readings as they come in.
struct LiveHostMetrics::Pass
{
    QPromise<void> promise;
    StatusSnapshot record;
    MacSystemReports::HIDTemps temperatures;
    std::optional<double> gpuLoad;
    QList<ProcessBlock> processes;
    std::optional<WiFiSignal> wifi;
    int mergeInputsPending = 2;  // temperatures and GPU load
    int finishInputsPending = 2; // process list and Wi-Fi
    bool merged = false;
};

std::optional<QString> LiveHostMetrics::pressureText(int level)
{
    // The levels are not consecutive: 3 gives no word, just like 0.
    switch (level) {
    case 1:
        return QStringLiteral("Normal");
    case 2:
        return QStringLiteral("Warning");
    case 4:
        return QStringLiteral("Critical");
    default:
        return std::nullopt;
    }
}

LiveHostMetrics::Sources LiveHostMetrics::systemSources()
{
    Sources sources;
    sources.status = [] { return MoleCLI::statusJSON(); };
    sources.gpuLoad = [] { return GPUInsights::maxDeviceUtilization(); };
    sources.temperatures = [] { return MacSystemReports::hidTemperatures(); };
    sources.processes = [] { return ProcessReadings::read(); };
    sources.wifi = [] { return ProcessReadings::wifi(); };
    sources.route = [] { return ProcessReadings::route(); };
    sources.pressureLevel = [] { return MemoryPressure::level(); };
    sources.fileSystemSpace = [](const QString &path) { return FileSystemSpace::of(path); };
    sources.now = [] { return QDateTime::currentDateTimeUtc(); };
    return sources;
}

LiveHostMetrics &LiveHostMetrics::shared()
{
    static LiveHostMetrics *instance = new LiveHostMetrics;
    return *instance;
}

LiveHostMetrics::LiveHostMetrics(KelvoRenderGate *gate, Sources sources, QObject *parent)
    : QObject(parent), m_gate(gate), m_sources(std::move(sources))
{
}

KelvoRenderGate &LiveHostMetrics::gate() const
{
    // Looked up at each use, so constructing the sampler does not create the shared gate.
    return m_gate ? *m_gate : KelvoRenderGate::shared();
}

void LiveHostMetrics::start()
{
    if (m_timer) {
        return;
    }
    // The timer first fires a full interval later, so without this call a new viewer would wait
    // two seconds before a pass even began.
    if (gate().liveMetricsEnabled()) {
        collect();
    }
    // Created even while the gate is closed; tick() then skips its work until the gate opens.
    m_timer = new QTimer(this);
    m_timer->setInterval(kIntervalMs);
    // Coarse timers may fire within 5% of the interval, inside the 0.2 s tolerance.
    m_timer->setTimerType(Qt::CoarseTimer);
    connect(m_timer, &QTimer::timeout, this, &LiveHostMetrics::tick);
    m_timer->start();
    emit timerChanged();
}

void LiveHostMetrics::invalidateTimer()
{
    if (!m_timer) {
        return;
    }
    m_timer->stop();
    // Deletion is deferred because this can be reached from the timer's own timeout, through a
    // listener of changed(). The pointer is cleared at once, so start() can make a new timer
    // before the old one is gone.
    m_timer->deleteLater();
    m_timer = nullptr;
    emit timerChanged();
}

void LiveHostMetrics::tick()
{
    // A tick that finds a pass running is lost: collect() returns at once.
    if (gate().liveMetricsEnabled()) {
        collect();
    }
}

bool LiveHostMetrics::historyIsStale(const QDateTime &now) const
{
    // A last sample exactly 45,000 ms old is still fresh, and one millisecond more makes it stale.
    // An empty history is never stale.
    return !m_samples.isEmpty() && m_samples.last().date.msecsTo(now) > kStaleMs;
}

void LiveHostMetrics::collect()
{
    if (m_inFlight) {
        return;
    }
    if (historyIsStale(m_sources.now())) {
        // Show nothing rather than old readings until this pass ends.
        m_snapshot.reset();
        m_processes.clear();
        m_samples.clear();
        emit changed();
    }
    // The flag and the future are in place before run(), so whoever reacts to this pass's signals
    // finds its own state and not that of the pass before.
    m_inFlight = true;
    auto pass = std::make_shared<Pass>();
    pass->promise.start();
    m_collection = pass->promise.future();
    run(pass);
}

void LiveHostMetrics::run(const std::shared_ptr<Pass> &pass)
{
    whenFinished(this, m_sources.status(), [this, pass](QFuture<StatusSnapshot> future) {
        // This text remains when the future was cancelled, because waitForFinished() then throws
        // nothing. A stored exception is rethrown there and replaces it. The future has already
        // finished, so the call does not block.
        QString error = CLIError::cancelled().errorDescription();
        try {
            future.waitForFinished();
        } catch (...) {
            error = describeFailure(std::current_exception());
        }
        if (!succeeded(future)) {
            fail(error);
            end(*pass);
            return;
        }
        // Reached only after success; asking a failed future for its result would rethrow or have
        // nothing to return.
        pass->record = future.result();
        readNatively(pass);
    });
}

void LiveHostMetrics::readNatively(const std::shared_ptr<Pass> &pass)
{
    // Every source is called before any result is awaited, so a slow reading does not delay the
    // start of the others.
    const QFuture<std::optional<double>> gpuLoad = m_sources.gpuLoad();
    const QFuture<MacSystemReports::HIDTemps> temperatures = m_sources.temperatures();
    const QFuture<QList<ProcessBlock>> processes = m_sources.processes();
    const QFuture<std::optional<WiFiSignal>> wifi = m_sources.wifi();

    // The merge needs the temperatures and the GPU load; the end of the pass needs all four.
    const auto mergeInputArrived = [this, pass] {
        // finish() must run once, whichever input comes last. If the process list and Wi-Fi are
        // first, finishInputsPending reaches 0 while merged is still false, and the last merge
        // input finishes the pass. Otherwise the last of those two finds merged set and does it.
        if (--pass->mergeInputsPending == 0) {
            merge(*pass);
            pass->merged = true;
            if (pass->finishInputsPending == 0) {
                finish(*pass);
            }
        }
    };
    const auto finishInputArrived = [this, pass] {
        if (--pass->finishInputsPending == 0 && pass->merged) {
            finish(*pass);
        }
    };
    whenFinished(this, temperatures,
                 [pass, mergeInputArrived](QFuture<MacSystemReports::HIDTemps> done) {
                     // A failed reading becomes an empty value but still counts as arrived, so it
                     // cannot hold the pass open.
                     pass->temperatures = resultOr(done, MacSystemReports::HIDTemps{});
                     mergeInputArrived();
                 });
    whenFinished(this, gpuLoad, [pass, mergeInputArrived](QFuture<std::optional<double>> done) {
        pass->gpuLoad = resultOr(done, std::optional<double>());
        mergeInputArrived();
    });
    whenFinished(this, processes, [pass, finishInputArrived](QFuture<QList<ProcessBlock>> done) {
        pass->processes = resultOr(done, QList<ProcessBlock>());
        finishInputArrived();
    });
    whenFinished(this, wifi, [pass, finishInputArrived](QFuture<std::optional<WiFiSignal>> done) {
        pass->wifi = resultOr(done, std::optional<WiFiSignal>());
        finishInputArrived();
    });
}

void LiveHostMetrics::merge(Pass &pass)
{
    StatusSnapshot &record = pass.record;

    // GPU load: the native reading, else the engine's when it is a percentage. Set also when
    // neither is known, so an engine figure out of range does not stay.
    std::optional<double> engineLoad;
    if (record.gpu && !record.gpu->isEmpty()) {
        const std::optional<double> usage = record.gpu->first().usage;
        // An engine figure of 140 is dropped here, and the load stays empty unless there is a
        // native one. The native figure is not range-checked.
        if (usage && *usage >= 0 && *usage <= 100) {
            engineLoad = usage;
        }
    }
    // The load needs an entry to live in, so a missing or empty list gets one blank GPU.
    if (!record.gpu || record.gpu->isEmpty()) {
        record.gpu = QList<GPUBlock>{GPUBlock{}};
    }
    (*record.gpu)[0].usage = pass.gpuLoad ? pass.gpuLoad : engineLoad;

    // Die temperatures: the native sensors first, a reading at 0 or 150 counting as none.
    if (!record.thermal) {
        record.thermal = ThermalBlock{};
    }
    record.thermal->cpu_temp = chooseTemperature(pass.temperatures.cpu, record.thermal->cpu_temp);
    record.thermal->gpu_temp = chooseTemperature(pass.temperatures.gpu, record.thermal->gpu_temp);

    // Memory pressure, only where the engine gave no word.
    if (record.memory && record.memory->pressure.value_or(QString()).isEmpty()) {
        if (const std::optional<int> level = m_sources.pressureLevel()) {
            record.memory->pressure = pressureText(*level);
        }
    }

    // The startup disk's figures from the file system itself, when they make sense.
    if (record.disks) {
        for (DiskBlock &disk : *record.disks) {
            if (disk.mount != QStringLiteral("/")) {
                continue;
            }
            const std::optional<FileSystemSpace> space =
                m_sources.fileSystemSpace(QStringLiteral("/"));
            // A positive size also keeps the division below valid. With size 500 and free 125,
            // used becomes 375 and the percentage 75.
            if (space && space->size > 0 && space->free >= 0 && space->size >= space->free) {
                const qint64 used = space->size - space->free;
                disk.total = space->size;
                disk.used = used;
                disk.used_percent =
                    static_cast<double>(used) * 100 / static_cast<double>(space->size);
            }
            break;
        }
    }

    // Assigned without a fallback: when no route is known, the field is emptied.
    record.primaryInterface = m_sources.route();
}

void LiveHostMetrics::finish(Pass &pass)
{
    // Read afresh, since the time taken in collect() may be many seconds old by now.
    const QDateTime now = m_sources.now();
    m_wifi = pass.wifi;
    // An empty native list is taken as no reading, so the engine's top processes stand in for it.
    m_processes = !pass.processes.isEmpty()
                      ? pass.processes
                      : pass.record.top_processes.value_or(QList<ProcessBlock>());
    // A long engine run can leave the history stale by now.
    if (historyIsStale(now)) {
        m_samples.clear();
    }
    // Trimming comes before the append: 151 samples are cut to 150 and the new one makes 151
    // again. At one pass every two seconds, 150 samples cover the same five minutes as the age
    // limit.
    while (!m_samples.isEmpty() &&
           (m_samples.size() > kHistoryCount || m_samples.first().date.msecsTo(now) > kHistoryMs)) {
        m_samples.removeFirst();
    }
    // The sample must be built before the record is moved into the snapshot below.
    m_samples.append(MenuSample(pass.record, now));
    m_lastError.reset();
    m_snapshot = std::move(pass.record);
    // The pass still counts as running here, so a listener that calls collect() gets no second
    // pass.
    emit changed();
    end(pass);
}

// Clears the history as well, so the next good pass starts again with a single sample. It does not
// close the pass; the caller must call end() afterwards.
void LiveHostMetrics::fail(const QString &error)
{
    m_samples.clear();
    m_wifi.reset();
    m_lastError = error;
    m_processes.clear();
    m_snapshot.reset();
    emit changed();
}

void LiveHostMetrics::end(Pass &pass)
{
    // This is the only place that lowers the flag, so a route that missed it would block every
    // later pass. It falls before the promise finishes, so code waiting on the future can start
    // the next pass.
    m_inFlight = false;
    pass.promise.finish();
}

} // namespace kelvo
