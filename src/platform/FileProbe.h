#pragma once

#include "platform/FileStamp.h"
#include "platform/ItemIdentity.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace kelvo {

// What the file system says about one item, read without following a final link.
struct FileStatus
{
    enum class Type { Regular, Directory, SymbolicLink, Other };

    Type type = Type::Other;
    quint64 device = 0; // the file-system number of the volume that holds the item
    quint64 inode = 0;  // the item's file number on that volume
    qint64 size = 0;
    quint32 owner = 0; // the owning account's user id
    qint64 modifiedSeconds = 0;
    qint64 modifiedNanoseconds = 0;
    // Birth time where the file system records one, else the last status change.
    qint64 bornNanoseconds = 0;
    // Which mount the item is on, and whether it is the root of one; nothing where the
    // system cannot tell.
    std::optional<quint64> mountId;
    std::optional<bool> mountRoot;

    // Modification time as seconds since 1970 with their fraction.
    double modifiedTime() const
    {
        return static_cast<double>(modifiedSeconds) +
               static_cast<double>(modifiedNanoseconds) / 1e9;
    }
    ItemIdentity identity() const { return {device, inode, bornNanoseconds}; }
    FileStamp stamp() const
    {
        return {identity(), size, modifiedSeconds * 1000000000 + modifiedNanoseconds};
    }
};

// A regular file read through one descriptor: the status is the descriptor's, so the
// contents are those of the very file whose identity was taken.
struct OpenedFile
{
    FileStatus status;
    QByteArray contents;
};

namespace FileProbe {

// The item itself, links not followed. Nothing when it cannot be read; `error`, when given,
// then holds the system's error number (ENOENT for an empty path).
std::optional<FileStatus> linkStatus(const QString &path, int *error = nullptr);

// The entry `name` of the open folder `folder`, a final link not followed; with an empty name
// the open item `folder` itself. Nothing when it cannot be read (`error` as above).
std::optional<FileStatus> statusAt(int folder, const QByteArray &name, int *error = nullptr);

// Opens the item read-only, without following a link at its end and without blocking, and
// closes it at once: 0 when it opened, else the system's error number.
int tryOpen(const QString &path);

// Opens the path without following a link at its end and reports the descriptor's status;
// nothing when it cannot be opened or is not a regular file.
std::optional<FileStatus> regularFileStatus(const QString &path);

// As above, and reads at most maxBytes of it through the same descriptor; nothing when the
// file is larger or a read fails. With FinalLink::Follow a link at the end is followed to a
// regular file (the open still never blocks).
enum class FinalLink { Refuse, Follow };
std::optional<OpenedFile> readRegularFile(const QString &path, qint64 maxBytes,
                                          FinalLink link = FinalLink::Refuse);

// Whether a folder of this name is a package (an app bundle, a library, a document bundle):
// this system has no package registry, so well-known package name extensions decide.
bool hasPackageExtension(const QString &name);

// Whether the folder is a package (an app bundle, a library, a document bundle): shown as one
// item by the file manager. This system has no package registry, so well-known package name
// extensions decide. Nothing when the item cannot be read; false for anything but a folder.
std::optional<bool> isPackage(const QString &path);

// The type of the file system mounted under the kernel's mount id ("ext4", "proc", …);
// nothing when the mount table does not list it.
std::optional<QByteArray> fileSystemType(quint64 mountId);

// Whether a file system of this type is a view of the kernel rather than disk storage.
bool isPseudoFileSystem(const QByteArray &type);

// Whether the folder is the root of a mounted volume. Nothing when it cannot be read.
std::optional<bool> isVolume(const QString &path);

// Whether this user may write into the item (access(2) with W_OK, the file manager's
// writability test). False for a path that cannot be reached.
bool isWritable(const QString &path);
// Paths reported not writable whatever the system says, as tests run as root; an empty list
// ends it.
void setUnwritableForTesting(const QStringList &paths);

} // namespace FileProbe
} // namespace kelvo
