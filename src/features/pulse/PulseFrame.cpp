#include "features/pulse/PulseFrame.h"

#include "core/services/LiveHostMetrics.h"

namespace kelvo {

PulseFrame::PulseFrame(const LiveHostMetrics &metrics, const QString &thermalState)
    : snapshot(metrics.snapshot()), samples(metrics.samples()), processes(metrics.processes()),
      wifi(metrics.wifi()), error(metrics.lastError()), thermalState(thermalState)
{
}

PulseFrame::PulseFrame(const LiveHostMetrics &metrics) : PulseFrame(metrics, QStringLiteral("—"))
{
}

} // namespace kelvo
