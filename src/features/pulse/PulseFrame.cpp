/*
 * Fills a frame from the sampler's getters in one go. The one-argument constructor reads the
 * system's thermal level, turns it into a name with thermalStateName and hands over to the other
 * constructor, which does the copying.
 */
#include "features/pulse/PulseFrame.h"

#include "core/services/LiveHostMetrics.h"
#include "platform/ThermalState.h"

namespace kelvo {

PulseFrame::PulseFrame(const LiveHostMetrics &metrics, const QString &thermalState)
    : snapshot(metrics.snapshot()), samples(metrics.samples()), processes(metrics.processes()),
      wifi(metrics.wifi()), error(metrics.lastError()), thermalState(thermalState)
{
}

PulseFrame::PulseFrame(const LiveHostMetrics &metrics)
    : PulseFrame(metrics, thermalStateName(ThermalState::current()))
{
}

QString PulseFrame::thermalStateName(int level)
{
    switch (level) {
    case ThermalState::Nominal:
        return QStringLiteral("Normal");
    case ThermalState::Fair:
        return QStringLiteral("Fair");
    case ThermalState::Serious:
        return QStringLiteral("Serious");
    case ThermalState::Critical:
        return QStringLiteral("Critical");
    // Takes in any level the cases above do not name.
    default:
        return QStringLiteral("—");
    }
}

} // namespace kelvo
