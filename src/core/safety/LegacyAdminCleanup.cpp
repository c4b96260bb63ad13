/*
 * Deletes two old credential files from the Admin folder, checking each folder on the way down
 * before touching anything inside it. The launch variant wraps the same work and logs a failure
 * instead of passing it on.
 */
#include "core/safety/LegacyAdminCleanup.h"

#include "platform/SystemLog.h"

namespace kelvo::LegacyAdminCleanup {
namespace {

// True when the folder is there and is no link; a link is never followed into.
bool isRealFolder(FileSystem &fileSystem, const QString &path)
{
    QString error;
    const std::optional<FileSystem::EntryType> type = fileSystem.entryType(path, &error);
    if (!type) {
        throw FileSystemError(error);
    }
    return *type != FileSystem::EntryType::Missing && *type != FileSystem::EntryType::SymbolicLink;
}

} // namespace

void removeCredentials(const QString &applicationSupport, FileSystem &fileSystem)
{
    if (applicationSupport.isEmpty()) {
        throw FileSystemError(QStringLiteral("The Application Support folder could not be found."));
    }
    const QString folder = applicationSupport + QStringLiteral("/Kelvo");
    // Checked before the Admin folder, since a link at this level would make every path below lead
    // elsewhere. A missing folder simply means there is nothing to do.
    if (!isRealFolder(fileSystem, folder)) {
        return;
    }
    const QString admin = folder + QStringLiteral("/Admin");
    if (!isRealFolder(fileSystem, admin)) {
        return;
    }
    for (const QString &name : {QStringLiteral(".askpass-secret"), QStringLiteral("askpass.sh")}) {
        const QString path = admin + QLatin1Char('/') + name;
        // No error is asked for here: a file whose type cannot be read compares unequal and is
        // skipped, whereas the same failure on a folder throws.
        if (fileSystem.entryType(path) != FileSystem::EntryType::RegularFile) {
            continue;
        }
        QString error;
        if (!fileSystem.removeFile(path, &error)) {
            throw FileSystemError(error);
        }
    }
}

void removeCredentialsAtLaunch(const QString &applicationSupport, FileSystem &fileSystem)
{
    try {
        removeCredentials(applicationSupport, fileSystem);
    } catch (const FileSystemError &) {
        SystemLog::error(QString::fromUtf8(kFailureLogLine));
    }
}

} // namespace kelvo::LegacyAdminCleanup
