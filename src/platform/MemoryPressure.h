#pragma once

#include <optional>

namespace kelvo {

// The system's memory pressure as the Mac's three levels: 1 normal, 2 warning, 4 critical.
// Linux: the kernel's pressure stall information, <proc>/pressure/memory. Ten per cent or more
// of the last ten seconds with every task stalled ("full avg10") is critical, with some task
// stalled ("some avg10") a warning, less is normal.
namespace MemoryPressure {

// Nothing when the file is missing, unreadable or not in the kernel's form.
std::optional<int> level();

} // namespace MemoryPressure
} // namespace kelvo
