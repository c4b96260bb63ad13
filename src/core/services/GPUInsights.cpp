/*
 * Runs the sensor read on the utility pool, so the caller gets a future instead of waiting for it.
 */
#include "core/services/GPUInsights.h"

#include "core/Concurrency.h"
#include "platform/HardwareSensors.h"

#include <QtConcurrent/QtConcurrentRun>

namespace kelvo::GPUInsights {

QFuture<std::optional<double>> maxDeviceUtilization()
{
    return QtConcurrent::run(pools::utility(), [] { return HardwareSensors::gpuBusyPercent(); });
}

} // namespace kelvo::GPUInsights
