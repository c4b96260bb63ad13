#pragma once

#include <optional>

namespace kelvo {

// Die temperatures and graphics load from the kernel's hardware monitors under <sys>.
struct HardwareSensors
{
    // Degrees Celsius (the kernel's millidegrees ÷ 1000); nothing where no sensor is found.
    std::optional<double> cpu;
    std::optional<double> gpu;

    // CPU: the first "coretemp" chip's "Package id 0", else the mean of its "Core …" inputs;
    // or a "k10temp"/"zenpower" chip's "Tdie", else "Tctl"; without such a chip a thermal zone
    // of type "x86_pkg_temp" or "cpu_thermal". GPU: an "amdgpu", "radeon" or "nouveau" chip's
    // "edge" input, else its first input.
    static HardwareSensors temperatures();
    // The largest "gpu_busy_percent" (0 to 100) of <sys>/class/drm/card*/device; nothing when no
    // card reports one.
    static std::optional<double> gpuBusyPercent();
};

} // namespace kelvo
