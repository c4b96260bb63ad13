#pragma once

#include "core/models/MenuSample.h"
#include "core/models/ProcessBlock.h"
#include "core/models/StatusSnapshot.h"
#include "core/models/WiFiSignal.h"
#include "core/services/MacSystemReports.h"
#include "platform/FileSystemSpace.h"

#include <QDateTime>
#include <QFuture>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

namespace kelvo {

class KelvoRenderGate;

// The one source of live system data. Every two seconds while the render gate allows live
// metrics it runs one pass: the engine's status report, then four native readings at once (GPU
// load, die temperatures, the process list, Wi-Fi), merged into the engine's record, which is
// published together with a five-minute history of samples.
//
// GUI thread only. Every assignment to the snapshot (a good pass, a failed one, a stale reset)
// emits changed(); the other fields change in the same turn, so observers read them together.
class LiveHostMetrics : public QObject
{
    Q_OBJECT
public:
    static constexpr int kIntervalMs = 2000;
    // History older than this at the start or end of a pass is dropped whole: the readings
    // stopped for a while and old data must not look current.
    static constexpr qint64 kStaleMs = 45000;
    static constexpr qint64 kHistoryMs = 300000;
    // Before a pass appends; so a pass leaves at most one more.
    static constexpr int kHistoryCount = 150;

    // Where a pass takes its readings and the time from. The defaults are the engine and this
    // machine; tests hand in their own.
    struct Sources
    {
        std::function<QFuture<StatusSnapshot>()> status;
        std::function<QFuture<std::optional<double>>()> gpuLoad;
        std::function<QFuture<MacSystemReports::HIDTemps>()> temperatures;
        std::function<QFuture<QList<ProcessBlock>>()> processes;
        std::function<QFuture<std::optional<WiFiSignal>>()> wifi;
        // Called on the GUI thread during the merge.
        std::function<std::optional<QString>()> route;
        // 1 normal, 2 warning, 4 critical; nothing when it cannot be read.
        std::function<std::optional<int>()> pressureLevel;
        std::function<std::optional<FileSystemSpace>(const QString &path)> fileSystemSpace;
        std::function<QDateTime()> now;
    };
    static Sources systemSources();

    // The engine's word for a memory pressure level: 1 "Normal", 2 "Warning", 4 "Critical",
    // nothing for any other.
    static std::optional<QString> pressureText(int level);

    // The one sampler, created on first use (the shared state takes it at creation).
    static LiveHostMetrics &shared();

    // The gate is a seam for tests; the shared sampler consults the shared gate.
    explicit LiveHostMetrics(KelvoRenderGate *gate = nullptr, Sources sources = systemSources(),
                             QObject *parent = nullptr);

    // The engine's record of the last good pass, patched; nothing before the first pass, after
    // a failed pass and after a stale reset.
    const std::optional<StatusSnapshot> &snapshot() const { return m_snapshot; }
    // The failed engine run's description; nothing after a good pass.
    const std::optional<QString> &lastError() const { return m_lastError; }
    // The last good pass's processes (the native list, else the engine's).
    const QList<ProcessBlock> &processes() const { return m_processes; }
    // Oldest first, at most kHistoryCount + 1.
    const QList<MenuSample> &samples() const { return m_samples; }
    const std::optional<WiFiSignal> &wifi() const { return m_wifi; }
    // The repeating timer; null while the sampler is idle.
    QTimer *timer() const { return m_timer; }
    bool inFlight() const { return m_inFlight; }
    // The running or most recent pass; finishes when that pass has published. Nothing before
    // the first pass.
    const std::optional<QFuture<void>> &collection() const { return m_collection; }

    // Returns at once while a timer exists; otherwise takes a reading now when live metrics are
    // allowed and schedules the repeating timer. Safe to call any number of times.
    void start();
    // Starts one pass unless one is running, and returns at once.
    void collect();
    // The gate's teardown: stops the timer and clears it, so the sampler is idle until started
    // again. A pass in flight still completes.
    void invalidateTimer();

signals:
    void changed();
    void timerChanged();

private:
    struct Pass;

    KelvoRenderGate &gate() const;
    void tick();
    bool historyIsStale(const QDateTime &now) const;
    void run(const std::shared_ptr<Pass> &pass);
    void readNatively(const std::shared_ptr<Pass> &pass);
    void merge(Pass &pass);
    void finish(Pass &pass);
    void fail(const QString &error);
    void end(Pass &pass);

    KelvoRenderGate *m_gate = nullptr;
    Sources m_sources;

    std::optional<StatusSnapshot> m_snapshot;
    std::optional<QString> m_lastError;
    QList<ProcessBlock> m_processes;
    QList<MenuSample> m_samples;
    std::optional<WiFiSignal> m_wifi;
    QTimer *m_timer = nullptr;
    bool m_inFlight = false;
    std::optional<QFuture<void>> m_collection;
};

} // namespace kelvo
