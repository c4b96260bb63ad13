/*
 * Reads small kernel files and lists kernel folders below two root paths that tests can replace.
 * Callers build a path with proc() or sys(), then pass it to the reading and listing functions,
 * which take any path and do not look at the roots themselves. The roots are shared by the whole
 * process and guarded by one mutex. Failures come back as nothing or as an empty result, never as
 * an exception of this code's own.
 */
#include "platform/KernelFiles.h"

#include <QFile>
#include <QMutex>
#include <QMutexLocker>

#include <algorithm>
#include <cerrno>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kelvo::KernelFiles {
namespace {

// The most that read() accepts, 1 MiB: exactly 1048576 bytes still pass, one more makes the read
// fail.
constexpr qint64 kMaxFileBytes = 1 << 20;

struct Roots
{
    QMutex mutex;
    QString proc = QStringLiteral("/proc");
    QString sys = QStringLiteral("/sys");
};

// Built on first use, which C++ makes safe between threads; the mutex guards the strings after
// that.
Roots &roots()
{
    static Roots shared;
    return shared;
}

// "hwmon10" after "hwmon2": the numeric tail decides among names with the same stem.
bool naturalLess(const QString &a, const QString &b)
{
    // Splits off the trailing digits: "hwmon10" becomes "hwmon" and "10", while a name without
    // trailing digits gets an empty second part.
    const auto split = [](const QString &name) {
        qsizetype digits = name.size();
        while (digits > 0 && name.at(digits - 1).isDigit()) {
            --digits;
        }
        return std::pair{name.left(digits), name.mid(digits)};
    };
    const auto [stemA, numberA] = split(a);
    const auto [stemB, numberB] = split(b);
    if (stemA != stemB || numberA.isEmpty() || numberB.isEmpty()) {
        return a < b;
    }
    // With no leading zeros, fewer digits mean a smaller number, so "2" sorts before "10".
    // Comparing text avoids a conversion that a long run of digits could overflow.
    if (numberA.size() != numberB.size()) {
        return numberA.size() < numberB.size();
    }
    return numberA < numberB;
}

} // namespace

QString procRoot()
{
    QMutexLocker lock(&roots().mutex);
    return roots().proc;
}

QString sysRoot()
{
    QMutexLocker lock(&roots().mutex);
    return roots().sys;
}

// An empty argument restores the real root. Paths built earlier keep the old one.
void setRootsForTesting(const QString &proc, const QString &sys)
{
    QMutexLocker lock(&roots().mutex);
    roots().proc = proc.isEmpty() ? QStringLiteral("/proc") : proc;
    roots().sys = sys.isEmpty() ? QStringLiteral("/sys") : sys;
}

QString proc(const QString &relative)
{
    return procRoot() + QLatin1Char('/') + relative;
}

QString sys(const QString &relative)
{
    return sysRoot() + QLatin1Char('/') + relative;
}

// O_NONBLOCK keeps the open from waiting, for example on a FIFO without a writer.
std::optional<QByteArray> read(const QString &path)
{
    // Plain descriptors: a pass reads a few dozen of these files, and QFile's set-up costs more
    // than the read itself.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return std::nullopt;
    }
    // Kernel files report a size of 0 or 4096 whatever they hold: read until the end.
    QByteArray contents;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // A file over the limit gives nothing rather than a cut-off text that could pass for the
        // whole.
        if (n < 0 || contents.size() + n > kMaxFileBytes) {
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0) {
            break;
        }
        contents.append(buffer, n);
    }
    ::close(fd);
    return contents;
}

// A file that cannot be read and an empty one look the same here; use read() where the difference
// matters.
QByteArray readTrimmed(const QString &path)
{
    return read(path).value_or(QByteArray()).trimmed();
}

QStringList folders(const QString &path, const QString &prefix)
{
    QStringList names;
    DIR *dir = ::opendir(QFile::encodeName(path).constData());
    if (!dir) {
        return names;
    }
    const int dirFd = ::dirfd(dir);
    while (const dirent *entry = ::readdir(dir)) {
        const QString name = QFile::decodeName(entry->d_name);
        if (name == QLatin1String(".") || name == QLatin1String("..") || !name.startsWith(prefix)) {
            continue;
        }
        bool folder = entry->d_type == DT_DIR;
        // Entries under /sys/class are usually symbolic links to device folders, so a link counts
        // as a folder when its target is one. Flags of 0 make fstatat follow it.
        if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
            struct stat st
            {
            };
            folder = ::fstatat(dirFd, entry->d_name, &st, 0) == 0 && S_ISDIR(st.st_mode);
        }
        if (folder) {
            names.append(name);
        }
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end(), naturalLess);
    return names;
}

QStringList files(const QString &path, const QString &prefix, const QString &suffix)
{
    QStringList names;
    DIR *dir = ::opendir(QFile::encodeName(path).constData());
    if (!dir) {
        return names;
    }
    while (const dirent *entry = ::readdir(dir)) {
        // Links are left out here, unlike in folders(). An entry of unknown type is accepted on
        // its name alone.
        if (entry->d_type != DT_REG && entry->d_type != DT_UNKNOWN) {
            continue;
        }
        const QString name = QFile::decodeName(entry->d_name);
        // The size test demands at least one character between prefix and suffix: "temp_input" is
        // refused, "temp1_input" is taken.
        if (name.size() > prefix.size() + suffix.size() && name.startsWith(prefix) &&
            name.endsWith(suffix)) {
            names.append(name);
        }
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end(), naturalLess);
    return names;
}

} // namespace kelvo::KernelFiles
