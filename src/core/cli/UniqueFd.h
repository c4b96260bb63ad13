#pragma once

// A file descriptor with one owner, for the child-process runner and the removal session: the
// only two places above the platform layer that talk to POSIX directly.

#include "platform/FileDescriptor.h"

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace kelvo {

using UniqueFd = FileDescriptor;

// Moves a close-on-exec descriptor above 0-2, so a dup2 onto a child's standard stream always
// clears close-on-exec (a dup2 onto itself would not). Closes `fd` when it moves it; -1 with
// errno set when it cannot.
inline int liftAboveStandardStreams(int fd)
{
    if (fd < 0 || fd >= 3) {
        return fd;
    }
    const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
    const int saved = errno;
    ::close(fd);
    errno = saved;
    return moved;
}

} // namespace kelvo
