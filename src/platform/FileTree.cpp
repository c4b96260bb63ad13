/*
 * Lists, creates and deletes folders with POSIX calls. removeAll opens the top folder and
 * emptyFolder works down from there by descriptor, not following links, so a link is removed and
 * its target stays. One failed item does not stop the others; it only makes the final answer
 * false.
 */
#include "platform/FileTree.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kelvo::FileTree {
namespace {

// Empties the folder open as `fd` (which it closes).
bool emptyFolder(int fd)
{
    struct stat st;
    // Entries can be removed only with write and search rights on their folder, so an owned folder
    // of mode 0500 becomes 0700 first.
    if (::fstat(fd, &st) == 0 && (st.st_mode & S_IRWXU) != S_IRWXU && st.st_uid == ::geteuid()) {
        ::fchmod(fd, (st.st_mode & 07777) | S_IRWXU);
    }
    // On success the stream owns fd and closedir closes it; only on failure must fd be closed by
    // hand.
    DIR *dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return false;
    }
    bool ok = true;
    while (dirent *entry = ::readdir(dir)) {
        const char *name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) {
            continue;
        }
        struct stat item;
        if (::fstatat(::dirfd(dir), name, &item, AT_SYMLINK_NOFOLLOW) != 0) {
            ok = ok && errno == ENOENT;
            continue;
        }
        if (S_ISDIR(item.st_mode)) {
            const int child =
                ::openat(::dirfd(dir), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            // The recursion stands before `&& ok`, so it still runs after an earlier failure.
            ok = (child >= 0 && emptyFolder(child)) && ok;
            if (::unlinkat(::dirfd(dir), name, AT_REMOVEDIR) != 0 && errno != ENOENT) {
                ok = false;
            }
        } else if (::unlinkat(::dirfd(dir), name, 0) != 0 && errno != ENOENT) {
            ok = false;
        }
    }
    ::closedir(dir);
    return ok;
}

} // namespace

std::optional<QStringList> entries(const QString &folder, int *error)
{
    DIR *dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir) {
        if (error) {
            *error = errno;
        }
        return std::nullopt;
    }
    QStringList names;
    // readdir returns null at the end and on failure alike; an errno cleared beforehand tells them
    // apart.
    errno = 0;
    while (dirent *entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
            names << QFile::decodeName(entry->d_name);
        }
    }
    // Saved before closedir can overwrite it.
    const int readError = errno;
    ::closedir(dir);
    if (readError != 0) {
        if (error) {
            *error = readError;
        }
        return std::nullopt;
    }
    return names;
}

// The process umask still takes bits away from `permissions`.
int makeFolder(const QString &path, unsigned int permissions)
{
    return ::mkdir(QFile::encodeName(path).constData(), permissions) == 0 ? 0 : errno;
}

bool removeAll(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat st;
    if (::lstat(native.constData(), &st) != 0) {
        return errno == ENOENT;
    }
    if (!S_ISDIR(st.st_mode)) {
        return ::unlink(native.constData()) == 0 || errno == ENOENT;
    }
    const int fd = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    const bool emptied = emptyFolder(fd);
    return (::rmdir(native.constData()) == 0 || errno == ENOENT) && emptied;
}

} // namespace kelvo::FileTree
