#include "platform/FileWalk.h"

#include "platform/FileDescriptor.h"
#include "platform/FileProbe.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>
#include <vector>

namespace kelvo {
namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// Kernel views by their file-system magic, for a mount table that cannot be read.
bool pseudoByMagic(int fd)
{
    struct statfs fs;
    if (::fstatfs(fd, &fs) != 0) {
        return true;
    }
    switch (static_cast<unsigned long>(fs.f_type)) {
    case 0x9fa0:     // proc
    case 0x62656572: // sysfs
    case 0x1cd1:     // devpts
    case 0x27e0eb:   // cgroup
    case 0x63677270: // cgroup2
    case 0x64626720: // debugfs
    case 0x74726163: // tracefs
    case 0x73636673: // securityfs
    case 0x6165676c: // pstore
    case 0xcafe4a11: // bpf
        return true;
    default:
        return false;
    }
}

struct Where
{
    quint64 device = 0;
    std::optional<quint64> mountId;
};

std::optional<Where> whereIs(int fd)
{
    const std::optional<FileStatus> status = FileProbe::statusAt(fd, {});
    if (!status || status->type != FileStatus::Type::Directory) {
        return std::nullopt;
    }
    return Where{status->device, status->mountId};
}

// One open folder of the walk: its entries are read as the walk goes.
class Folder
{
public:
    Folder(DIR *dir, qsizetype pathLength) : m_dir(dir), m_pathLength(pathLength) {}
    Folder(Folder &&other) noexcept
        : m_dir(std::exchange(other.m_dir, nullptr)), m_pathLength(other.m_pathLength)
    {
    }
    Folder &operator=(Folder &&) = delete;
    Folder(const Folder &) = delete;
    ~Folder()
    {
        if (m_dir) {
            ::closedir(m_dir);
        }
    }

    DIR *dir() const { return m_dir; }
    qsizetype pathLength() const { return m_pathLength; }

private:
    DIR *m_dir;
    qsizetype m_pathLength;
};

bool isPackageName(const char *name)
{
    // Most names have no dot: ask the package table only for those that do.
    const char *dot = std::strrchr(name, '.');
    return dot && dot != name && FileProbe::hasPackageExtension(QFile::decodeName(name));
}

} // namespace

QString FileWalk::File::path() const
{
    return QFile::decodeName(m_path);
}

FileWalk::Outcome FileWalk::regularFiles(const QString &folder, const std::function<bool()> &stop,
                                         const std::function<void(const File &)> &visit)
{
    QByteArray path = QFile::encodeName(folder);
    FileDescriptor root(::open(path.constData(), kFolderFlags));
    if (!root.isOpen()) {
        return Outcome::NotWalked;
    }
    const std::optional<Where> start = whereIs(root.get());
    if (!start) {
        return Outcome::NotWalked;
    }
    if (start->mountId) {
        const std::optional<QByteArray> type = FileProbe::fileSystemType(*start->mountId);
        if (type ? FileProbe::isPseudoFileSystem(*type) : pseudoByMagic(root.get())) {
            return Outcome::NotWalked;
        }
    } else if (pseudoByMagic(root.get())) {
        return Outcome::NotWalked;
    }

    std::vector<Folder> stack;
    const auto enter = [&](FileDescriptor fd) {
        DIR *dir = ::fdopendir(fd.get());
        if (dir) {
            fd.release(); // the stream owns it now
            stack.emplace_back(dir, path.size());
        }
    };
    enter(std::move(root));

    while (!stack.empty()) {
        Folder &current = stack.back();
        errno = 0;
        const dirent *entry = ::readdir(current.dir());
        if (!entry) {
            stack.pop_back(); // read to its end, or unreadable from here: skipped
            continue;
        }
        const char *name = entry->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) {
            continue;
        }
        if (stop()) {
            return Outcome::Stopped;
        }
        const int folderFd = ::dirfd(current.dir());
        unsigned char type = entry->d_type;
        struct stat st;
        bool statted = false;
        if (type == DT_UNKNOWN || type == DT_REG) {
            if (::fstatat(folderFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
                continue;
            }
            statted = true;
            type = S_ISREG(st.st_mode) ? DT_REG : S_ISDIR(st.st_mode) ? DT_DIR : DT_UNKNOWN;
        }
        path.truncate(current.pathLength());
        path.append('/');
        path.append(name);
        if (type == DT_REG) {
            // A file that is itself a mount point (a bind mount) lies on another mount.
            if (statted && st.st_dev == start->device) {
                visit(File(path, static_cast<qint64>(st.st_size)));
            }
            continue;
        }
        if (type != DT_DIR || isPackageName(name)) {
            continue;
        }
        FileDescriptor child(::openat(folderFd, name, kFolderFlags));
        if (!child.isOpen()) {
            continue;
        }
        const std::optional<Where> where = whereIs(child.get());
        if (!where || where->device != start->device ||
            (where->mountId && start->mountId && *where->mountId != *start->mountId)) {
            continue; // another file system is mounted here
        }
        enter(std::move(child));
    }
    return Outcome::Finished;
}

} // namespace kelvo
