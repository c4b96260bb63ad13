#pragma once

#include <QFuture>

#include <optional>

namespace kelvo {

// The die temperatures the sampler puts over the engine's. The Mac reads them from its system
// management controller; here they come from the kernel's hardware monitors.
namespace MacSystemReports {

struct HIDTemps
{
    std::optional<double> cpu; // degrees Celsius
    std::optional<double> gpu;
};

// Read on the utility pool; both nothing where no sensor is found. Never fails.
QFuture<HIDTemps> hidTemperatures();

} // namespace MacSystemReports
} // namespace kelvo
