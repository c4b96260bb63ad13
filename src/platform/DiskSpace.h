#pragma once

#include <QString>

#include <optional>

namespace kelvo {

// The size of the file system that holds a path, and what an ordinary user may still write
// to it (the blocks kept for the administrator do not count as free).
struct DiskSpace
{
    qint64 capacity = 0;
    qint64 available = 0;

    // Nothing when the file system cannot be asked.
    static std::optional<DiskSpace> of(const QString &path);
};

} // namespace kelvo
