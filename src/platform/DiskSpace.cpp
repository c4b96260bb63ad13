/*
 * Turns the block counts of statvfs into bytes. The counts are in fragments, so the fragment size
 * is the unit, with the block size standing in when it is zero.
 */
#include "platform/DiskSpace.h"

#include <QFile>

#include <limits>
#include <sys/statvfs.h>

namespace kelvo {
namespace {

// Blocks times their size, held at the 64-bit limit instead of wrapping.
qint64 bytes(unsigned long long blocks, unsigned long long blockSize)
{
    constexpr auto limit = static_cast<unsigned long long>(std::numeric_limits<qint64>::max());
    // Dividing the limit tests for overflow without causing one; a zero size skips the division
    // and gives 0.
    if (blockSize != 0 && blocks > limit / blockSize) {
        return std::numeric_limits<qint64>::max();
    }
    return static_cast<qint64>(blocks * blockSize);
}

} // namespace

std::optional<DiskSpace> DiskSpace::of(const QString &path)
{
    struct statvfs fs;
    if (::statvfs(QFile::encodeName(path).constData(), &fs) != 0) {
        return std::nullopt;
    }
    const unsigned long long unit = fs.f_frsize ? fs.f_frsize : fs.f_bsize;
    return DiskSpace{bytes(fs.f_blocks, unit), bytes(fs.f_bavail, unit)};
}

} // namespace kelvo
