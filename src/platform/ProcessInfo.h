#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <optional>

namespace kelvo {

// What the kernel says about one process: its owner, its short name and when it started.
// Read from the process table under KernelFiles::procRoot().
namespace ProcessInfo {

struct Record
{
    // The effective user id (the second number of the "Uid:" line of status).
    quint32 uid = 0;
    // The kernel's short name (comm; 15 bytes at most here).
    QByteArray comm;
    // Microseconds since 1970: the start in clock ticks after boot (field 22 of stat) plus
    // the boot time (btime of /proc/stat).
    quint64 startMicroseconds = 0;
};

// Nothing for a pid outside 1 to 2^31 − 1, a process that is gone, a record that cannot be
// read whole, or a start time of 0.
std::optional<Record> read(qint64 pid);

// The start field of a stat line: the 22nd, counted after the last ")" so a name with blanks
// or brackets cannot shift it. Nothing when the line is cut short.
std::optional<quint64> startTicks(const QByteArray &statLine);

} // namespace ProcessInfo
} // namespace kelvo
