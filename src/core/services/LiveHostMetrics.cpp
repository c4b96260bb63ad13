#include "core/services/LiveHostMetrics.h"

#include "core/services/KelvoRenderGate.h"

namespace kelvo {

LiveHostMetrics &LiveHostMetrics::shared()
{
    static LiveHostMetrics *instance = new LiveHostMetrics;
    return *instance;
}

LiveHostMetrics::LiveHostMetrics(KelvoRenderGate *gate, QObject *parent)
    : QObject(parent), m_gate(gate)
{
}

KelvoRenderGate &LiveHostMetrics::gate() const
{
    return m_gate ? *m_gate : KelvoRenderGate::shared();
}

void LiveHostMetrics::start()
{
    if (m_timer) {
        return;
    }
    if (gate().liveMetricsEnabled()) {
        sample();
    }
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
    m_timer->deleteLater();
    m_timer = nullptr;
    emit timerChanged();
}

void LiveHostMetrics::tick()
{
    if (gate().liveMetricsEnabled()) {
        sample();
    }
}

void LiveHostMetrics::sample()
{
    // The readings themselves come with the live metrics subsystem.
    ++m_readings;
    emit changed();
}

} // namespace kelvo
