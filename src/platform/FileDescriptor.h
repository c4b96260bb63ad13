#pragma once

// A file descriptor with one owner. Only for code that talks to POSIX directly: the platform
// layer, the child-process runner and the removal session.

#include <cerrno>
#include <cstddef>
#include <utility>

#include <unistd.h>

namespace kelvo {

class FileDescriptor
{
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    FileDescriptor(FileDescriptor &&other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    FileDescriptor &operator=(FileDescriptor &&other) noexcept
    {
        if (this != &other) {
            reset();
            m_fd = std::exchange(other.m_fd, -1);
        }
        return *this;
    }
    FileDescriptor(const FileDescriptor &) = delete;
    FileDescriptor &operator=(const FileDescriptor &) = delete;
    ~FileDescriptor() { reset(); }

    int get() const { return m_fd; }
    bool isOpen() const { return m_fd >= 0; }
    // Closing errors are of no use here: the descriptor is gone either way. Writers that must
    // know whether their data reached the disk call close() themselves.
    void reset()
    {
        if (m_fd >= 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    // Gives the descriptor up to a new owner (a directory stream, say).
    int release() { return std::exchange(m_fd, -1); }
    // Writes every byte, going on after short writes; false (errno set) when the system
    // refuses the rest, as a full disk or a file-size limit do.
    bool writeAll(const char *data, std::size_t size) const
    {
        while (size > 0) {
            const ssize_t n = ::write(m_fd, data, size);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                if (n == 0) {
                    errno = ENOSPC;
                }
                return false;
            }
            data += n;
            size -= static_cast<std::size_t>(n);
        }
        return true;
    }
    // Closes now and says whether the system took the close; false sets errno.
    bool close()
    {
        const int fd = std::exchange(m_fd, -1);
        return fd < 0 || ::close(fd) == 0;
    }

private:
    int m_fd = -1;
};

} // namespace kelvo
