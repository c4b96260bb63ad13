#pragma once

#include <QtGlobal>

#include <functional>

namespace kelvo {

// Sends the terminate signal to one process without racing the reuse of its pid: a handle on
// the process (pidfd) is opened first, the caller's check runs while it is held, and the signal
// goes through the handle, so a process that ended meanwhile gets nothing and its pid's next
// owner is never hit. Where the kernel has no pidfd, the check runs and a plain kill follows.
namespace ProcessSignal {

enum class Result {
    Gone,    // no process to hold (ended, or no handle could be had): the check did not run
    Refused, // the check said no
    Sent,
    Failed, // the check passed and the kernel refused the signal (or the process had ended)
};

Result terminateIf(qint64 pid, const std::function<bool()> &check);

} // namespace ProcessSignal
} // namespace kelvo
