/*
 * Carries out the FileSystem interface on the real disk with one stateless object that
 * FileSystem::system hands out. Atomic writes, stamps, entry types and open probes go to
 * AtomicFile, FileStamp and FileProbe, while reading, creating folders and removing files use Qt
 * or POSIX directly. Failures come back as return values, in several cases with a text that
 * describe builds from the system's error number.
 */
#include "platform/FileSystem.h"

#include "platform/AtomicFile.h"
#include "platform/FileProbe.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace kelvo {
namespace {

QString describe(const QString &what, const QString &path, int error)
{
    return what + QStringLiteral(" “") + path + QStringLiteral("”: ") +
           QString::fromLocal8Bit(std::strerror(error));
}

void setError(QString *slot, const QString &text)
{
    if (slot) {
        *slot = text;
    }
}

class LocalFileSystem final : public FileSystem
{
public:
    ReadResult readAll(const QString &path) override
    {
        ReadResult result;
        struct stat info
        {
        };
        const QByteArray native = QFile::encodeName(path);
        // stat comes first because its error number separates a missing file from an unreadable
        // one. It follows links, so a dangling link counts as Missing.
        if (::stat(native.constData(), &info) != 0) {
            // Kept at once, since building the message may change errno.
            const int error = errno;
            result.status =
                (error == ENOENT || error == ENOTDIR) ? ReadStatus::Missing : ReadStatus::Failed;
            result.error = describe(QStringLiteral("Cannot read"), path, error);
            return result;
        }
        QFile file(path);
        if (S_ISDIR(info.st_mode) || !file.open(QIODevice::ReadOnly)) {
            result.status = ReadStatus::Failed;
            result.error = S_ISDIR(info.st_mode)
                               ? describe(QStringLiteral("Cannot read"), path, EISDIR)
                               : file.errorString();
            return result;
        }
        result.bytes = file.readAll();
        // readAll has no failure result of its own, so error() has to show whether the read broke
        // off. The partial bytes are dropped so that nobody takes them for the whole file.
        if (file.error() != QFileDevice::NoError) {
            result.status = ReadStatus::Failed;
            result.error = file.errorString();
            result.bytes.clear();
            return result;
        }
        result.status = ReadStatus::Ok;
        return result;
    }

    bool makePath(const QString &folder, QString *error) override
    {
        // isDir follows links, so a link to an existing folder is a success too.
        if (QDir().mkpath(folder) && QFileInfo(folder).isDir()) {
            return true;
        }
        setError(error,
                 QStringLiteral("Cannot create the folder “") + folder + QStringLiteral("”"));
        return false;
    }

    bool writeAtomically(const QString &path, const QByteArray &bytes, QString *error,
                         FileStamp *written) override
    {
        return AtomicFile::write(path, bytes, error, written);
    }

    std::optional<FileStamp> stamp(const QString &path) override { return FileStamp::of(path); }

    std::optional<EntryType> entryType(const QString &path, QString *error) override
    {
        int code = 0;
        const std::optional<FileStatus> status = FileProbe::linkStatus(path, &code);
        if (!status) {
            // ENOTDIR means that a parent in the path is not a folder, so the item cannot exist.
            // That is an answer rather than a failure, and `error` stays untouched.
            if (code == ENOENT || code == ENOTDIR) {
                return EntryType::Missing;
            }
            setError(error, describe(QStringLiteral("Cannot read the attributes of"), path, code));
            return std::nullopt;
        }
        switch (status->type) {
        case FileStatus::Type::Regular:
            return EntryType::RegularFile;
        case FileStatus::Type::Directory:
            return EntryType::Directory;
        case FileStatus::Type::SymbolicLink:
            return EntryType::SymbolicLink;
        case FileStatus::Type::Other:
            break;
        }
        return EntryType::Other;
    }

    bool removeFile(const QString &path, QString *error) override
    {
        // unlink removes a link rather than its target, and a file that is already gone counts as
        // a failure here.
        if (::unlink(QFile::encodeName(path).constData()) != 0) {
            setError(error, describe(QStringLiteral("Cannot remove"), path, errno));
            return false;
        }
        return true;
    }

    OpenProbe probeOpen(const QString &path) override
    {
        const int code = FileProbe::tryOpen(path);
        if (code == 0) {
            return OpenProbe::Opened;
        }
        // A link at the path ends as Failed, since the no-follow open reports ELOOP for it.
        return (code == EPERM || code == EACCES) ? OpenProbe::Refused : OpenProbe::Failed;
    }
};

} // namespace

FileSystem &FileSystem::system()
{
    static LocalFileSystem local;
    return local;
}

} // namespace kelvo
