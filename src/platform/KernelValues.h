#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace kelvo {

// Kernel values by their Mac name, as the kernel hands them over: the bytes of the value, a text
// ending in its zero byte. Here they come from the kernel's files (under KernelFiles' roots):
//   "machdep.cpu.brand_string"  the first "model name" of /proc/cpuinfo
//   "hw.model"                  /sys/class/dmi/id/product_name
// Any other name, "sysctl.proc_translated" among them, is unknown here: nothing.
namespace KernelValues {

std::optional<QByteArray> byName(const QString &name);

} // namespace KernelValues
} // namespace kelvo
