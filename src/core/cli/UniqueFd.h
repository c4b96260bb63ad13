#pragma once

// A file descriptor with one owner, for the child-process runner and the removal session: the
// only two places above the platform layer that talk to POSIX directly.

#include <cerrno>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

namespace kelvo {

class UniqueFd
{
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : m_fd(fd) {}
    UniqueFd(UniqueFd &&other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    UniqueFd &operator=(UniqueFd &&other) noexcept
    {
        if (this != &other) {
            reset();
            m_fd = std::exchange(other.m_fd, -1);
        }
        return *this;
    }
    UniqueFd(const UniqueFd &) = delete;
    UniqueFd &operator=(const UniqueFd &) = delete;
    ~UniqueFd() { reset(); }

    int get() const { return m_fd; }
    // Closing errors are of no use here: the descriptor is gone either way.
    void reset()
    {
        if (m_fd >= 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }

private:
    int m_fd = -1;
};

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
