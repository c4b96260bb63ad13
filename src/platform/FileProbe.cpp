/*
 * Answers questions about single items through statx, access and the kernel's mount table. Path
 * and descriptor queries both end in statusAtRaw, and fromStatx turns the kernel's reply into the
 * FileStatus that the folder tests and the readers build on. Reading opens first and takes the
 * status from the descriptor afterwards, so both speak of the same file. Questions that need the
 * mount table read it anew. The only changeable state kept between calls is the list of paths that
 * tests declare unwritable.
 */
#include "platform/FileProbe.h"

#include "platform/FileDescriptor.h"

#include <QFile>
#include <QSet>
#include <QStringList>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace kelvo {
namespace {

// STATX_BASIC_STATS covers type, owner, inode, size and times; birth time and mount id must be
// asked for by name. The system may still leave these two out, so fromStatx looks at stx_mask
// before it uses them.
constexpr unsigned kStatusFields = STATX_BASIC_STATS | STATX_BTIME | STATX_MNT_ID;

// The seconds are widened before the multiplication, and the signed 64-bit result reaches about
// 292 years to either side of 1970. For 2 s and 5 ns it is 2000000005.
qint64 nanoseconds(const struct statx_timestamp &t)
{
    return static_cast<qint64>(t.tv_sec) * 1000000000 + static_cast<qint64>(t.tv_nsec);
}

FileStatus fromStatx(const struct statx &st)
{
    FileStatus status;
    if (S_ISREG(st.stx_mode)) {
        status.type = FileStatus::Type::Regular;
    } else if (S_ISDIR(st.stx_mode)) {
        status.type = FileStatus::Type::Directory;
    } else if (S_ISLNK(st.stx_mode)) {
        status.type = FileStatus::Type::SymbolicLink;
    }
    status.device = static_cast<quint64>(makedev(st.stx_dev_major, st.stx_dev_minor));
    status.inode = static_cast<quint64>(st.stx_ino);
    status.size = static_cast<qint64>(st.stx_size);
    status.owner = static_cast<quint32>(st.stx_uid);
    status.modifiedSeconds = static_cast<qint64>(st.stx_mtime.tv_sec);
    status.modifiedNanoseconds = static_cast<qint64>(st.stx_mtime.tv_nsec);
    // The status-change time moves with a chmod, for example, so an identity that rests on this
    // fallback can differ later for the same file.
    status.bornNanoseconds =
        (st.stx_mask & STATX_BTIME) != 0 ? nanoseconds(st.stx_btime) : nanoseconds(st.stx_ctime);
    if ((st.stx_mask & STATX_MNT_ID) != 0) {
        status.mountId = static_cast<quint64>(st.stx_mnt_id);
    }
    // stx_attributes_mask says which attribute bits carry meaning. Without that test a kernel that
    // does not report the bit would seem to answer no, and isVolume would skip its fallback.
    if ((st.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0) {
        status.mountRoot = (st.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
    }
    return status;
}

// Writes `error` only on failure, so a caller's initial value survives success. AT_NO_AUTOMOUNT
// keeps a mere query from mounting something at an automount point.
std::optional<FileStatus> statusAtRaw(int folder, const char *name, int flags, int *error)
{
    struct statx st;
    if (::statx(folder, name, flags | AT_NO_AUTOMOUNT, kStatusFields, &st) != 0) {
        if (error) {
            *error = errno;
        }
        return std::nullopt;
    }
    return fromStatx(st);
}

// Returns a raw descriptor that the caller must own, or -1 with errno set. Without followFinalLink
// a link at the end fails with ELOOP; links earlier in the path are still followed.
int openReadOnly(const QString &path, bool followFinalLink)
{
    const QByteArray native = QFile::encodeName(path);
    // O_NONBLOCK: a pipe or device planted at the path must not hang the open.
    return ::open(native.constData(),
                  O_RDONLY | (followFinalLink ? 0 : O_NOFOLLOW) | O_NONBLOCK | O_CLOEXEC);
}

int openNoFollow(const QString &path)
{
    return openReadOnly(path, false);
}

std::optional<FileStatus> statusOf(int fd)
{
    // AT_EMPTY_PATH asks about fd itself, so replacing the item at the path after the open changes
    // nothing here.
    const std::optional<FileStatus> status = statusAtRaw(fd, "", AT_EMPTY_PATH, nullptr);
    if (!status || status->type != FileStatus::Type::Regular) {
        return std::nullopt;
    }
    return status;
}

struct Mount
{
    quint64 id = 0;
    QString point;
    QByteArray type;
};

// mountinfo writes blanks and backslashes in paths as a backslash with three octal digits:
// `/mnt/My\040Disk` becomes `/mnt/My Disk`, as octal 040 is 32. A backslash without such digits
// after it is copied as it stands.
QByteArray decodeOctalEscapes(const QByteArray &raw)
{
    QByteArray decoded;
    for (qsizetype i = 0; i < raw.size(); ++i) {
        if (raw.at(i) == '\\' && i + 3 < raw.size()) {
            bool ok = false;
            const int value = raw.mid(i + 1, 3).toInt(&ok, 8);
            if (ok) {
                decoded.append(static_cast<char>(value));
                i += 3;
                continue;
            }
        }
        decoded.append(raw.at(i));
    }
    return decoded;
}

// The mounts the kernel lists for this process: "id parent dev root point options … - type …".
QList<Mount> mountTable()
{
    QList<Mount> mounts;
    QFile file(QStringLiteral("/proc/self/mountinfo"));
    if (!file.open(QIODevice::ReadOnly)) {
        return mounts;
    }
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (const QByteArray &line : lines) {
        const QList<QByteArray> fields = line.split(' ');
        // The mount point is the fifth field, so a shorter line, such as the empty one after the
        // last newline, is dropped.
        if (fields.size() < 5) {
            continue;
        }
        Mount mount;
        mount.id = fields.at(0).toULongLong();
        // Decoding must come after the split, or a blank inside the path would count as a field
        // border.
        mount.point = QFile::decodeName(decodeOctalEscapes(fields.at(4)));
        // A varying number of optional fields precedes the lone dash, so the type is found from
        // the dash. In `36 35 98:0 / /mnt rw - ext4 /dev/sda rw` the dash is field 6 counting from
        // 0, and the type is field 7.
        const qsizetype separator = fields.indexOf("-", 5);
        if (separator >= 0 && separator + 1 < fields.size()) {
            mount.type = fields.at(separator + 1);
        }
        mounts.append(mount);
    }
    return mounts;
}

QSet<QString> mountPoints()
{
    QSet<QString> points;
    for (const Mount &mount : mountTable()) {
        points.insert(mount.point);
    }
    return points;
}

const QSet<QString> &packageExtensions()
{
    // Folder name extensions the Mac treats as packages (bundles and document packages).
    static const QSet<QString> extensions = {
        QStringLiteral("app"),           QStringLiteral("appex"),
        QStringLiteral("bundle"),        QStringLiteral("component"),
        QStringLiteral("framework"),     QStringLiteral("kext"),
        QStringLiteral("mdimporter"),    QStringLiteral("plugin"),
        QStringLiteral("prefpane"),      QStringLiteral("qlgenerator"),
        QStringLiteral("saver"),         QStringLiteral("xpc"),
        QStringLiteral("pkg"),           QStringLiteral("mpkg"),
        QStringLiteral("dsym"),          QStringLiteral("wdgt"),
        QStringLiteral("scptd"),         QStringLiteral("workflow"),
        QStringLiteral("rtfd"),          QStringLiteral("pages"),
        QStringLiteral("numbers"),       QStringLiteral("key"),
        QStringLiteral("photoslibrary"), QStringLiteral("photolibrary"),
        QStringLiteral("musiclibrary"),  QStringLiteral("tvlibrary"),
        QStringLiteral("imovielibrary"), QStringLiteral("fcpbundle"),
        QStringLiteral("logicx"),        QStringLiteral("band"),
        QStringLiteral("sparsebundle"),  QStringLiteral("xcodeproj"),
        QStringLiteral("xcworkspace"),   QStringLiteral("playground"),
        QStringLiteral("xcarchive"),     QStringLiteral("lrlibrary"),
    };
    return extensions;
}

// Nothing when the item cannot be read, false for anything but a folder, else the test's
// answer for the folder.
template <typename Test> std::optional<bool> folderTest(const QString &path, Test test)
{
    const std::optional<FileStatus> status = FileProbe::linkStatus(path);
    if (!status) {
        return std::nullopt;
    }
    if (status->type != FileStatus::Type::Directory) {
        return false;
    }
    return test(*status);
}

} // namespace

std::optional<FileStatus> FileProbe::linkStatus(const QString &path, int *error)
{
    // FileStamp::of relies on this case, because canonicalFilePath gives an empty path for a
    // missing file.
    if (path.isEmpty()) {
        if (error) {
            *error = ENOENT;
        }
        return std::nullopt;
    }
    const QByteArray native = QFile::encodeName(path);
    return statusAtRaw(AT_FDCWD, native.constData(), AT_SYMLINK_NOFOLLOW, error);
}

std::optional<FileStatus> FileProbe::statusAt(int folder, const QByteArray &name, int *error)
{
    if (name.isEmpty()) {
        return statusAtRaw(folder, "", AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW, error);
    }
    return statusAtRaw(folder, name.constData(), AT_SYMLINK_NOFOLLOW, error);
}

int FileProbe::tryOpen(const QString &path)
{
    FileDescriptor file{openNoFollow(path)};
    return file.get() >= 0 ? 0 : errno;
}

std::optional<FileStatus> FileProbe::regularFileStatus(const QString &path)
{
    FileDescriptor file{openNoFollow(path)};
    if (file.get() < 0) {
        return std::nullopt;
    }
    return statusOf(file.get());
}

std::optional<OpenedFile> FileProbe::readRegularFile(const QString &path, qint64 maxBytes,
                                                     FinalLink link)
{
    FileDescriptor file{openReadOnly(path, link == FinalLink::Follow)};
    if (file.get() < 0) {
        return std::nullopt;
    }
    // A folder also opens read-only, so this type check is what turns it away, along with pipes
    // and devices.
    const std::optional<FileStatus> status = statusOf(file.get());
    if (!status) {
        return std::nullopt;
    }
    // Reads are blocking from here on: a regular file never waits.
    const int flags = ::fcntl(file.get(), F_GETFL);
    if (flags >= 0) {
        ::fcntl(file.get(), F_SETFL, flags & ~O_NONBLOCK);
    }
    // The status dates from before the first read and its size plays no part in the loop, so a
    // file that grows meanwhile is still read to its end or to the limit.
    OpenedFile opened{*status, {}};
    char buffer[16384];
    for (;;) {
        const ssize_t n = ::read(file.get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return std::nullopt;
        }
        if (n == 0) {
            break;
        }
        opened.contents.append(buffer, static_cast<qsizetype>(n));
        // Checked after each append, so a file of exactly maxBytes passes and the contents exceed
        // the limit by at most one buffer. With a limit of 20000 and full reads, 16384 bytes pass
        // and 32768 end the call.
        if (opened.contents.size() > maxBytes) {
            return std::nullopt;
        }
    }
    return opened;
}

bool FileProbe::hasPackageExtension(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // A leading dot only hides a name and a trailing one leaves no extension: `.app` and `Foo.`
    // are refused, while `Foo.App` matches through the lower-casing.
    if (dot <= 0 || dot + 1 >= name.size()) {
        return false;
    }
    return packageExtensions().contains(name.mid(dot + 1).toLower());
}

std::optional<bool> FileProbe::isPackage(const QString &path)
{
    return folderTest(path, [&](const FileStatus &) -> std::optional<bool> {
        return hasPackageExtension(path.section(QLatin1Char('/'), -1));
    });
}

std::optional<QByteArray> FileProbe::fileSystemType(quint64 mountId)
{
    for (const Mount &mount : mountTable()) {
        if (mount.id == mountId) {
            // The type is empty, not absent, for a listed mount whose line had no dash.
            return mount.type;
        }
    }
    return std::nullopt;
}

bool FileProbe::isPseudoFileSystem(const QByteArray &type)
{
    // Kernel views and virtual trees: their sizes are not disk space (/proc/kcore alone
    // reports the whole address space).
    static const QSet<QByteArray> pseudo = {
        "proc",      "sysfs",      "devtmpfs",   "devpts", "cgroup",      "cgroup2",
        "debugfs",   "tracefs",    "securityfs", "pstore", "bpf",         "configfs",
        "fusectl",   "mqueue",     "hugetlbfs",  "autofs", "binfmt_misc", "efivarfs",
        "selinuxfs", "rpc_pipefs", "nsfs",       "nfsd",
    };
    return pseudo.contains(type);
}

std::optional<bool> FileProbe::isVolume(const QString &path)
{
    return folderTest(path, [&](const FileStatus &status) -> std::optional<bool> {
        // The steps below serve systems that do not report the mount-root attribute, and go from
        // cheap comparisons to reading the whole table.
        if (status.mountRoot) {
            return *status.mountRoot; // bind mounts included
        }
        const std::optional<FileStatus> parent = linkStatus(path + QStringLiteral("/.."));
        if (!parent) {
            return std::nullopt;
        }
        if (parent->device != status.device) {
            return true;
        }
        if (parent->inode == status.inode) {
            return true; // the root of the file system
        }
        // A bind mount keeps the device of its source, so only the kernel's list tells.
        QString cleaned = path;
        // The table lists mount points without trailing slashes, so `/mnt/data//` must shrink to
        // `/mnt/data`; the size test keeps `/` itself.
        while (cleaned.size() > 1 && cleaned.endsWith(QLatin1Char('/'))) {
            cleaned.chop(1);
        }
        return mountPoints().contains(cleaned);
    });
}

namespace {

// Shared by isWritable and setUnwritableForTesting. No lock guards it, so the list must be set
// while no other thread is asking.
QStringList &unwritable()
{
    static QStringList paths;
    return paths;
}

} // namespace

bool FileProbe::isWritable(const QString &path)
{
    if (path.isEmpty() || unwritable().contains(path)) {
        return false;
    }
    return ::access(QFile::encodeName(path).constData(), W_OK) == 0;
}

void FileProbe::setUnwritableForTesting(const QStringList &paths)
{
    unwritable() = paths;
}

} // namespace kelvo
