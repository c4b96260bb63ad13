/*
 * Passes file calls to the real file system unless the path is in one of the sets a test fills, in
 * which case the call fails or is faked without touching the disk. Writes, removals and probes are
 * recorded before that decision, so refused attempts are listed too. Reads, folder creation,
 * stamps and entry types leave no record.
 */
#include "support/FakeFileSystem.h"

namespace kelvo::test {
namespace {

// Returns false so that callers can pass the refusal straight on; the error pointer may be null.
bool refuse(QString *error)
{
    if (error) {
        *error = QStringLiteral("Permission denied");
    }
    return false;
}

} // namespace

FileSystem::ReadResult FakeFileSystem::readAll(const QString &path)
{
    if (failRead.contains(path)) {
        return {ReadStatus::Failed, {}, QStringLiteral("Permission denied")};
    }
    return FileSystem::system().readAll(path);
}

bool FakeFileSystem::makePath(const QString &folder, QString *error)
{
    if (failMakePath.contains(folder)) {
        return refuse(error);
    }
    return FileSystem::system().makePath(folder, error);
}

bool FakeFileSystem::writeAtomically(const QString &path, const QByteArray &bytes, QString *error,
                                     FileStamp *written)
{
    writes << path;
    if (failWrite.contains(path)) {
        return refuse(error);
    }
    // Comes after the failure check, so a path in both sets fails. The caller's stamp is left
    // unset here.
    if (dropWrite.contains(path)) {
        return true;
    }
    return FileSystem::system().writeAtomically(path, bytes, error, written);
}

std::optional<FileStamp> FakeFileSystem::stamp(const QString &path)
{
    return FileSystem::system().stamp(path);
}

std::optional<FileSystem::EntryType> FakeFileSystem::entryType(const QString &path, QString *error)
{
    if (failEntryType.contains(path)) {
        refuse(error);
        // The empty result signals the failure here, so the value of refuse() is not needed.
        return std::nullopt;
    }
    return FileSystem::system().entryType(path, error);
}

bool FakeFileSystem::removeFile(const QString &path, QString *error)
{
    removes << path;
    if (failRemove.contains(path)) {
        return refuse(error);
    }
    return FileSystem::system().removeFile(path, error);
}

FileSystem::OpenProbe FakeFileSystem::probeOpen(const QString &path)
{
    probed << path;
    const auto it = probes.constFind(path);
    return it != probes.constEnd() ? *it : FileSystem::system().probeOpen(path);
}

} // namespace kelvo::test
