#pragma once

#include <QMetaObject>
#include <QObject>

namespace kelvo {

class LiveHostMetrics;
class LowPowerMode;

// Decides from what is on screen whether live metrics may run and whether the animated
// backdrop may animate, and passes on the system's low-power mode. Inputs are plain setters;
// every writer calls recompute() right after, and outputs change only there.
class KelvoRenderGate : public QObject
{
    Q_OBJECT
public:
    static KelvoRenderGate &shared();

    // Seams for tests: the power source (the system's by default) and the sampler whose timer
    // is torn down (the shared one by default).
    explicit KelvoRenderGate(LowPowerMode *power = nullptr, LiveHostMetrics *sampler = nullptr,
                             QObject *parent = nullptr);
    void setSampler(LiveHostMetrics *sampler) { m_sampler = sampler; }

    bool liveMetricsEnabled() const { return m_liveMetricsEnabled; }
    bool atmosphereEnabled() const { return m_atmosphereEnabled; }
    bool conservePower() const { return m_conservePower; }

    bool pulseVisible() const { return m_pulseVisible; }
    void setPulseVisible(bool visible) { m_pulseVisible = visible; }
    bool menuPanelOpen() const { return m_menuPanelOpen; }
    void setMenuPanelOpen(bool open) { m_menuPanelOpen = open; }
    bool appActive() const { return m_appActive; }
    void setAppActive(bool active) { m_appActive = active; }

    void recompute();

signals:
    // Once for every recompute() that changed an output, and on every power notification.
    void changed();
    void liveMetricsEnabledChanged(bool enabled);
    void atmosphereEnabledChanged(bool enabled);
    // On every power-state notification, also when the flag stayed the same.
    void conservePowerChanged(bool conserve);

private:
    void onPowerStateChanged();

    LowPowerMode *m_power = nullptr;
    LiveHostMetrics *m_sampler = nullptr;

    bool m_liveMetricsEnabled = false;
    bool m_atmosphereEnabled = true;
    bool m_conservePower = false;
    QMetaObject::Connection m_powerObserver;

    bool m_pulseVisible = false;
    bool m_menuPanelOpen = false;
    bool m_appActive = true;
};

} // namespace kelvo
