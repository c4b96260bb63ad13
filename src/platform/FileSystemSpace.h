#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

namespace kelvo {

// The size of the file system holding a path and the space left on it for the user, in bytes.
struct FileSystemSpace
{
    qint64 size = 0;
    qint64 free = 0;

    // statvfs: size f_blocks × f_frsize, free f_bavail × f_frsize (what an unprivileged user may
    // still write). Nothing when the query fails or a figure does not fit 64 bits.
    static std::optional<FileSystemSpace> of(const QString &path);
};

} // namespace kelvo
