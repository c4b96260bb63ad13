/*
 * Replaces a file by writing a temporary sibling, syncing it and renaming it over the target. The
 * folder is opened once and the later steps name files relative to that descriptor, so they stay
 * in the same folder even if its path changes meanwhile. Once the temporary file exists, a failure
 * up to and including the rename removes it and reports the error.
 */
#include "platform/AtomicFile.h"

#include "platform/FileDescriptor.h"
#include "platform/FileProbe.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kelvo {
namespace {

constexpr int kNameAttempts = 64;

bool fail(QString *slot, const QString &path, int error)
{
    if (slot) {
        *slot = QStringLiteral("Cannot write “") + path + QStringLiteral("”: ") +
                QString::fromLocal8Bit(std::strerror(error));
    }
    return false;
}

// A link at the end is written through, as the user set it up.
QString resolvedTarget(const QString &path)
{
    const std::optional<FileStatus> status = FileProbe::linkStatus(path);
    if (!status || status->type != FileStatus::Type::SymbolicLink) {
        return path;
    }
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    // A dangling link has no canonical path; the target it names is used then, so the write
    // creates the missing file and keeps the link.
    return canonical.isEmpty() ? info.symLinkTarget() : canonical;
}

} // namespace

void AtomicFile::ignoreFileSizeSignal()
{
    struct sigaction action
    {
    };
    action.sa_handler = SIG_IGN;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGXFSZ, &action, nullptr);
}

bool AtomicFile::write(const QString &path, const QByteArray &bytes, QString *error,
                       FileStamp *written)
{
    ignoreFileSizeSignal();
    const QString target = resolvedTarget(path);
    const QFileInfo info(target);
    const QByteArray folderName = QFile::encodeName(info.absolutePath());
    const QByteArray name = QFile::encodeName(info.fileName());
    if (name.isEmpty()) {
        // A path that ends in a slash has no file name and is reported as a directory.
        return fail(error, path, EISDIR);
    }
    const FileDescriptor folder(::open(folderName.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.isOpen()) {
        return fail(error, path, errno);
    }

    // The new file keeps the old one's permissions; a new file gets the usual ones.
    std::optional<mode_t> mode;
    struct stat old;
    if (::fstatat(folder.get(), name.constData(), &old, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(old.st_mode)) {
        mode = old.st_mode & 07777;
    }

    QByteArray temporary;
    FileDescriptor file;
    // O_EXCL makes a taken name fail with EEXIST, the one error worth another try with a new
    // random name; other errors end the write at once.
    for (int attempt = 0; attempt < kNameAttempts && !file.isOpen(); ++attempt) {
        temporary = '.' + name + ".kelvo-" +
                    QByteArray::number(QRandomGenerator::global()->generate64(), 36);
        file = FileDescriptor(::openat(folder.get(), temporary.constData(),
                                       O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
        if (!file.isOpen() && errno != EEXIST) {
            return fail(error, path, errno);
        }
    }
    if (!file.isOpen()) {
        return fail(error, path, EEXIST);
    }

    // The error number comes in by value, so closing and unlinking here cannot overwrite the errno
    // that gets reported.
    const auto abandon = [&](int code) {
        file.reset();
        ::unlinkat(folder.get(), temporary.constData(), 0);
        return fail(error, path, code);
    };
    // The umask trims the mode given to openat, so the old mode is set explicitly, before any
    // content is written.
    if (mode && ::fchmod(file.get(), *mode) != 0) {
        return abandon(errno);
    }
    if (!file.writeAll(bytes.constData(), static_cast<std::size_t>(bytes.size())) ||
        ::fsync(file.get()) != 0) {
        return abandon(errno);
    }
    // Read from the open descriptor before the rename, so the stamp belongs to this file and not
    // to one that another process puts at the path afterwards.
    const std::optional<FileStatus> status = FileProbe::statusAt(file.get(), {});
    if (!file.close()) {
        return abandon(errno);
    }
    if (::renameat(folder.get(), temporary.constData(), folder.get(), name.constData()) != 0) {
        return abandon(errno);
    }
    // The new content is in place; a folder that cannot be synced changes nothing about that.
    ::fsync(folder.get());
    // A status that could not be read leaves the caller's stamp untouched, and the write still
    // counts as done.
    if (written && status) {
        *written = status->stamp();
    }
    return true;
}

} // namespace kelvo
