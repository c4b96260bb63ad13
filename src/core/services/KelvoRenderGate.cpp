/*
 * Two outputs follow the inputs set from outside, but only when recompute() compares them; the
 * power flag takes its own path through onPowerStateChanged(), which recompute() never touches.
 * Losing the last live viewer also stops the sampler's timer here. Gaining one only raises the
 * flag and emits, so starting the sampler is left to the viewer.
 */
#include "core/services/KelvoRenderGate.h"

#include "core/services/LiveHostMetrics.h"
#include "platform/LowPowerMode.h"

namespace kelvo {

KelvoRenderGate &KelvoRenderGate::shared()
{
    // Never deleted, so the gate stays valid while other statics are destroyed at exit.
    static KelvoRenderGate *instance = new KelvoRenderGate;
    return *instance;
}

KelvoRenderGate::KelvoRenderGate(LowPowerMode *power, LiveHostMetrics *sampler, QObject *parent)
    : QObject(parent), m_power(power ? power : &LowPowerMode::shared()), m_sampler(sampler)
{
    m_conservePower = m_power->isEnabled();
    // Delivered on the GUI thread; the connection ends with the gate.
    m_powerObserver = connect(m_power, &LowPowerMode::powerStateChanged, this,
                              &KelvoRenderGate::onPowerStateChanged);
}

void KelvoRenderGate::onPowerStateChanged()
{
    m_conservePower = m_power->isEnabled();
    emit conservePowerChanged(m_conservePower);
    emit changed();
}

void KelvoRenderGate::recompute()
{
    bool published = false;
    const bool live = m_pulseVisible || m_menuPanelOpen;
    if (live != m_liveMetricsEnabled) {
        // Stored before the teardown and the signals, so a slot that reads the gate back sees the
        // new value.
        m_liveMetricsEnabled = live;
        if (!live) {
            // Torn down, not paused: nothing samples until a viewer starts the sampler again.
            (m_sampler ? *m_sampler : LiveHostMetrics::shared()).invalidateTimer();
        }
        emit liveMetricsEnabledChanged(live);
        published = true;
    }
    if (m_appActive != m_atmosphereEnabled) {
        m_atmosphereEnabled = m_appActive;
        emit atmosphereEnabledChanged(m_atmosphereEnabled);
        published = true;
    }
    // Emitted last, when both outputs are settled; if both changed, listeners still get one
    // signal.
    if (published) {
        emit changed();
    }
}

} // namespace kelvo
