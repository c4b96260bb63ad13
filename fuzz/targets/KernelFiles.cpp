// The /proc and /sys readers over a fake tree written from the input ("proc/…" and "sys/…"
// files): temperatures, GPU load, memory pressure, the default routes and Wi-Fi.
#include "platform/KernelFiles.h"
#include "platform/DefaultRoute.h"
#include "platform/HardwareSensors.h"
#include "platform/MemoryPressure.h"
#include "platform/WirelessInterface.h"

#include <cmath>

#include "support/FuzzInput.h"
#include "support/KernelTree.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace kelvo;
    fuzz::writeKernelTree(data, size);

    const HardwareSensors sensors = HardwareSensors::temperatures();
    KELVO_FUZZ_CHECK(!sensors.cpu || std::isfinite(*sensors.cpu));
    KELVO_FUZZ_CHECK(!sensors.gpu || std::isfinite(*sensors.gpu));
    const std::optional<double> busy = HardwareSensors::gpuBusyPercent();
    KELVO_FUZZ_CHECK(!busy || (*busy >= 0 && *busy <= 100));
    const std::optional<int> pressure = MemoryPressure::level();
    KELVO_FUZZ_CHECK(!pressure || *pressure == 1 || *pressure == 2 || *pressure == 4);
    DefaultRoute::ipv4();
    DefaultRoute::ipv6Interface();
    DefaultRoute::primaryInterface();
    if (const std::optional<QString> wifi = WirelessInterface::first()) {
        KELVO_FUZZ_CHECK(!wifi->isEmpty());
        WirelessInterface::signalLevel(*wifi);
    }
    return 0;
}
