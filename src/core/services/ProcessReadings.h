#pragma once

#include "core/models/ProcessBlock.h"
#include "core/models/WiFiSignal.h"

#include <QFuture>
#include <QList>
#include <QString>

#include <optional>

namespace kelvo {

// Native readings the engine's status report lacks: the process list, the Wi-Fi signal and the
// primary interface. None of them fails: a missing reading is nothing or an empty list.
namespace ProcessReadings {

// `ps -axo pid=,pcpu=,rss=,comm=` output, one process a line, into records sorted by CPU, the
// busiest first (a stable sort: equal figures keep the tool's order). Lines that break a rule
// are dropped: a pid that is not a decimal integer above 0, a CPU figure that is not a finite
// number, a resident size (KiB) that is negative or not below 2^53, no command.
QList<ProcessBlock> parse(const QString &output);

// Runs the system's "/bin/ps" through the runner (6 s, "LC_ALL" "C", standard output only)
// and parses its output off the GUI thread; any failure gives an empty list.
QFuture<QList<ProcessBlock>> read();

// The Wi-Fi interface with its signal, read on the utility pool; nothing without a wireless
// interface or with a signal outside -120 to -1 dBm.
QFuture<std::optional<WiFiSignal>> wifi();

// The primary network interface (the default route's), read at once.
std::optional<QString> route();

} // namespace ProcessReadings
} // namespace kelvo
