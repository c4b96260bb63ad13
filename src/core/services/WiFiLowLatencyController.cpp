#include "core/services/WiFiLowLatencyController.h"

namespace kelvo {

WiFiLowLatencyController &WiFiLowLatencyController::shared()
{
    static WiFiLowLatencyController *instance = new WiFiLowLatencyController;
    return *instance;
}

void WiFiLowLatencyController::toggle()
{
    if (m_active) {
        stop();
        return;
    }
    // No route finder yet, so no suitable route: the explanation alone, nothing started.
    if (m_alert)
        m_alert(QString::fromUtf8(kTitle), QString::fromUtf8(kNoRouteMessage));
}

void WiFiLowLatencyController::stop()
{
    setActive(false);
}

void WiFiLowLatencyController::setActive(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    emit changed();
}

} // namespace kelvo
