#pragma once

#include <QtGlobal>

#include <functional>
#include <optional>

namespace kelvo {

// What the running process knows of its machine: the system version, the memory, the thermal
// state, the time since boot and the processors in use. Every figure is read afresh when asked;
// each reader is a function so tests can fix it.
struct HostInfo
{
    struct Version
    {
        int major = 0;
        int minor = 0;
        int patch = 0;
    };
    enum class ThermalState { Nominal, Fair, Serious, Critical };

    // Here the kernel release's leading numbers.
    std::function<Version()> operatingSystemVersion;
    // Bytes of physical memory (sysconf).
    std::function<qint64()> physicalMemory;
    // This kernel reports no thermal state: always nothing here.
    std::function<std::optional<ThermalState>()> thermalState;
    // Seconds since boot, suspended time included (CLOCK_BOOTTIME).
    std::function<double()> systemUptime;
    // Processors online (sysconf).
    std::function<int()> activeProcessorCount;

    static HostInfo system();
};

// The processor architecture this build of Kelvo was compiled for: "x86_64", "arm64", or the
// compiler's own name for any other.
const char *buildArchitecture();

} // namespace kelvo
