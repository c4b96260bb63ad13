#pragma once

#include <QFuture>

#include <optional>

namespace kelvo {

// The graphics load the sampler puts over the engine's.
namespace GPUInsights {

// The busiest graphics device's load in percent (0 to 100), read on the utility pool; nothing
// when no device reports one. Never fails.
QFuture<std::optional<double>> maxDeviceUtilization();

} // namespace GPUInsights
} // namespace kelvo
