#pragma once

#include <QObject>
#include <QTimer>

namespace kelvo {

class KelvoRenderGate;

// The live metrics sampler: idle until start(), then one reading every two seconds while the
// render gate allows live metrics. The gate tears the timer down when nobody shows live values.
class LiveHostMetrics : public QObject
{
    Q_OBJECT
public:
    static constexpr int kIntervalMs = 2000;

    // The one sampler, created on first use (the shared state takes it at creation).
    static LiveHostMetrics &shared();

    // The gate is a seam for tests; the shared sampler consults the shared gate.
    explicit LiveHostMetrics(KelvoRenderGate *gate = nullptr, QObject *parent = nullptr);

    // The repeating timer; null while the sampler is idle.
    QTimer *timer() const { return m_timer; }

    // Returns at once while a timer exists; otherwise takes a reading now when live metrics are
    // allowed and schedules the repeating timer.
    void start();

    // Stops the timer and clears it, so the sampler is idle until started again.
    void invalidateTimer();

    // One reading now.
    void sample();
    int readingCount() const { return m_readings; }

signals:
    void changed();
    void timerChanged();

private:
    KelvoRenderGate &gate() const;
    void tick();

    KelvoRenderGate *m_gate = nullptr;
    QTimer *m_timer = nullptr;
    int m_readings = 0;
};

} // namespace kelvo
