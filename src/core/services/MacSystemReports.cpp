/*
 * Takes one snapshot of the hardware sensors on a utility-pool thread and hands its CPU and GPU
 * figures back through a future.
 */
#include "core/services/MacSystemReports.h"

#include "core/Concurrency.h"
#include "platform/HardwareSensors.h"

#include <QtConcurrent/QtConcurrentRun>

namespace kelvo::MacSystemReports {

QFuture<HIDTemps> hidTemperatures()
{
    return QtConcurrent::run(pools::utility(), [] {
        const HardwareSensors sensors = HardwareSensors::temperatures();
        return HIDTemps{sensors.cpu, sensors.gpu};
    });
}

} // namespace kelvo::MacSystemReports
