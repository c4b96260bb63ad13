/*
 * Ends a process with SIGTERM only if the caller's check agrees. The pidfd route opens the handle,
 * runs the check, then signals through the handle; plainKill() runs the same check and signals by
 * number.
 */
#include "platform/ProcessSignal.h"

#include <cerrno>
#include <csignal>
#include <sys/syscall.h>
#include <unistd.h>

namespace kelvo::ProcessSignal {
namespace {

Result plainKill(qint64 pid, const std::function<bool()> &check)
{
    if (!check()) {
        return Result::Refused;
    }
    return ::kill(pid_t(pid), SIGTERM) == 0 ? Result::Sent : Result::Failed;
}

} // namespace

Result terminateIf(qint64 pid, const std::function<bool()> &check)
{
    // To kill(), 0 and negative numbers mean process groups or every process, and a larger number
    // would not survive the cast to pid_t.
    if (pid < 1 || pid > 2147483647) {
        return Result::Refused;
    }
#if defined(SYS_pidfd_open) && defined(SYS_pidfd_send_signal)
    // Must precede the check: what the check learns about the pid then concerns the process this
    // handle holds.
    const int fd = int(::syscall(SYS_pidfd_open, pid_t(pid), 0));
    if (fd < 0) {
        // No pidfd in this kernel, or a sandbox that forbids the call.
        if (errno == ENOSYS || errno == EPERM) {
            return plainKill(pid, check);
        }
        return Result::Gone;
    }
    // Stays Refused when the check says no; the handle is closed on each way out from here.
    Result result = Result::Refused;
    if (check()) {
        if (::syscall(SYS_pidfd_send_signal, fd, SIGTERM, nullptr, 0) == 0) {
            result = Result::Sent;
        } else {
            result = Result::Failed;
        }
    }
    ::close(fd);
    return result;
#else
    return plainKill(pid, check);
#endif
}

} // namespace kelvo::ProcessSignal
