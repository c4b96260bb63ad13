/*
 * Asks statvfs about the path and turns its block counts into bytes, keeping no state.
 */
#include "platform/FileSystemSpace.h"

#include <QFile>

#include <sys/statvfs.h>

namespace kelvo {

std::optional<FileSystemSpace> FileSystemSpace::of(const QString &path)
{
    struct statvfs fs
    {
    };
    if (::statvfs(QFile::encodeName(path).constData(), &fs) != 0) {
        return std::nullopt;
    }
    qint64 size = 0;
    qint64 free = 0;
    // The built-in checks each product against qint64: 1000 blocks of 4096 bytes fit and give
    // 4096000.
    if (__builtin_mul_overflow(fs.f_blocks, fs.f_frsize, &size) ||
        __builtin_mul_overflow(fs.f_bavail, fs.f_frsize, &free)) {
        return std::nullopt;
    }
    return FileSystemSpace{size, free};
}

} // namespace kelvo
