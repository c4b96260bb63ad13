#include "platform/Trash.h"

#include "platform/FileDescriptor.h"
#include "platform/FileProbe.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace kelvo {
namespace {

constexpr int kFolderFlags = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
constexpr int kNameLimit = 255; // bytes in one file name
constexpr int kNameAttempts = 10000;

std::function<void(Trash::MoveStage)> &stageHook()
{
    static std::function<void(Trash::MoveStage)> hook;
    return hook;
}

void reachStage(Trash::MoveStage stage)
{
    if (stageHook()) {
        stageHook()(stage);
    }
}

// The child lies on the parent's mount: not the root of another mount, bind mounts included.
bool onSameMount(const FileStatus &parent, const FileStatus &child, const QString &childPath)
{
    if (parent.device != child.device || child.mountRoot.value_or(false)) {
        return false;
    }
    if (parent.mountId && child.mountId) {
        return *parent.mountId == *child.mountId;
    }
    // A system that cannot name mounts: its mount table tells.
    return !FileProbe::isVolume(childPath).value_or(true);
}

bool sameObject(const FileStatus &a, const FileStatus &b)
{
    return a.device == b.device && a.inode == b.inode && a.type == b.type;
}

// The item and the folders to it, each held open, so the names can be checked again later and
// the rename works on the very folder that was checked.
struct Walk
{
    QString path;                        // the item's full path, for its trash record
    std::vector<FileDescriptor> folders; // base first, then each folder on the way
    std::vector<FileStatus> statuses;    // of each of those folders
    std::vector<QByteArray> names;       // the name of each folder but base, then the item's
    FileDescriptor item;
    FileStatus itemStatus;

    const FileDescriptor &parent() const { return folders.back(); }
    const QByteArray &itemName() const { return names.back(); }
};

bool validPiece(const QString &piece)
{
    return !piece.isEmpty() && piece != QStringLiteral(".") && piece != QStringLiteral("..") &&
           !piece.contains(QLatin1Char('/')) && !piece.contains(QChar(0));
}

std::optional<Walk> walkTo(const QString &base, const QStringList &pieces, Trash::Packages packages)
{
    if (!QDir::isAbsolutePath(base) || pieces.isEmpty()) {
        return std::nullopt;
    }
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        // A folder on the way is refused by its name; the item only when it is a folder.
        const bool folderOnTheWay = i + 1 < pieces.size();
        if (!validPiece(pieces.at(i)) || (folderOnTheWay && packages == Trash::Packages::Refused &&
                                          FileProbe::hasPackageExtension(pieces.at(i)))) {
            return std::nullopt;
        }
    }
    Walk walk;
    QString path = QDir::cleanPath(base);
    walk.path = path + QLatin1Char('/') + pieces.join(QLatin1Char('/'));
    FileDescriptor root(
        ::open(QFile::encodeName(path).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!root.isOpen()) {
        return std::nullopt;
    }
    std::optional<FileStatus> rootStatus = FileProbe::statusAt(root.get(), {});
    if (!rootStatus) {
        return std::nullopt;
    }
    walk.folders.push_back(std::move(root));
    walk.statuses.push_back(*rootStatus);

    for (qsizetype i = 0; i < pieces.size(); ++i) {
        const bool last = i + 1 == pieces.size();
        const QByteArray name = QFile::encodeName(pieces.at(i));
        path += QLatin1Char('/') + pieces.at(i);
        // O_PATH: a folder the user cannot list is still walked; O_NOFOLLOW: a link is never.
        FileDescriptor next(::openat(walk.parent().get(), name.constData(),
                                     last ? (O_PATH | O_NOFOLLOW | O_CLOEXEC) : kFolderFlags));
        if (!next.isOpen()) {
            return std::nullopt;
        }
        const std::optional<FileStatus> status = FileProbe::statusAt(next.get(), {});
        if (!status || !onSameMount(walk.statuses.back(), *status, path)) {
            return std::nullopt;
        }
        walk.names.push_back(name);
        if (!last) {
            walk.folders.push_back(std::move(next));
            walk.statuses.push_back(*status);
            continue;
        }
        const bool folder = status->type == FileStatus::Type::Directory;
        if (!folder && status->type != FileStatus::Type::Regular) {
            return std::nullopt;
        }
        if (folder && packages == Trash::Packages::Refused &&
            FileProbe::hasPackageExtension(pieces.at(i))) {
            return std::nullopt;
        }
        walk.item = std::move(next);
        walk.itemStatus = *status;
    }
    return walk;
}

// Every name on the way still leads to the folder held open for it, and the item's name to
// the item; nothing became a link or a mount meanwhile.
bool stillInPlace(const Walk &walk, const QString &base)
{
    const std::optional<FileStatus> root =
        FileProbe::linkStatus(QFileInfo(base).canonicalFilePath());
    if (!root || !sameObject(*root, walk.statuses.front())) {
        return false;
    }
    for (size_t i = 1; i < walk.folders.size(); ++i) {
        const std::optional<FileStatus> now =
            FileProbe::statusAt(walk.folders[i - 1].get(), walk.names[i - 1]);
        if (!now || !sameObject(*now, walk.statuses[i]) || now->mountRoot.value_or(false) ||
            now->mountId != walk.statuses[i].mountId) {
            return false;
        }
    }
    const std::optional<FileStatus> item =
        FileProbe::statusAt(walk.parent().get(), walk.itemName());
    return item && sameObject(*item, walk.itemStatus) && !item->mountRoot.value_or(false) &&
           item->mountId == walk.itemStatus.mountId;
}

FileDescriptor openTrashFolder(int trash, const char *name)
{
    if (::mkdirat(trash, name, 0700) != 0 && errno != EEXIST) {
        return FileDescriptor();
    }
    return FileDescriptor(::openat(trash, name, kFolderFlags));
}

struct TrashFolders
{
    FileDescriptor files;
    FileDescriptor info;
    FileStatus filesStatus;
};

std::optional<TrashFolders> openTrash()
{
    // A fresh account may have no data folder yet.
    const QString trash = Trash::homeLocation();
    if (!QFileInfo(trash).isDir()) {
        if (!QDir().mkpath(trash)) {
            return std::nullopt;
        }
        QFile::setPermissions(trash, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                         QFileDevice::ExeOwner);
    }
    const FileDescriptor root(
        ::open(QFile::encodeName(trash).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!root.isOpen()) {
        return std::nullopt;
    }
    TrashFolders folders;
    folders.files = openTrashFolder(root.get(), "files");
    folders.info = openTrashFolder(root.get(), "info");
    if (!folders.files.isOpen() || !folders.info.isOpen()) {
        return std::nullopt;
    }
    const std::optional<FileStatus> status = FileProbe::statusAt(folders.files.get(), {});
    if (!status) {
        return std::nullopt;
    }
    folders.filesStatus = *status;
    return folders;
}

// "name", then "name.2", "name.3" …, each short enough to take ".trashinfo" after it.
QByteArray trashName(const QByteArray &name, int attempt)
{
    const QByteArray suffix = attempt > 1 ? '.' + QByteArray::number(attempt) : QByteArray();
    const qsizetype room = kNameLimit - qsizetype(sizeof ".trashinfo" - 1) - suffix.size();
    QString base = QFile::decodeName(name);
    while (QFile::encodeName(base).size() > room && !base.isEmpty()) {
        base.chop(base.size() > 1 && base.back().isLowSurrogate() ? 2 : 1);
    }
    return QFile::encodeName(base) + suffix;
}

QByteArray trashInfo(const QString &path)
{
    // The path's bytes escaped as in URLs, the date in local time without a zone.
    return "[Trash Info]\nPath=" + QUrl::toPercentEncoding(QFile::encodeName(path), "/") +
           "\nDeletionDate=" +
           QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss")).toUtf8() +
           '\n';
}

// The record of the first name from `attempt` on that is taken in neither folder, created
// exclusively; `attempt` is left at that name. Nothing when no free name is found or the
// record cannot be written whole.
std::optional<QByteArray> reserveName(const TrashFolders &trash, const QByteArray &name,
                                      const QByteArray &info, int &attempt)
{
    for (; attempt <= kNameAttempts; ++attempt) {
        const QByteArray candidate = trashName(name, attempt);
        if (candidate.isEmpty()) {
            return std::nullopt;
        }
        int error = 0;
        if (FileProbe::statusAt(trash.files.get(), candidate, &error) || error != ENOENT) {
            continue;
        }
        const QByteArray infoName = candidate + ".trashinfo";
        FileDescriptor file(::openat(trash.info.get(), infoName.constData(),
                                     O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!file.isOpen()) {
            if (errno == EEXIST) {
                continue;
            }
            return std::nullopt;
        }
        if (!file.writeAll(info.constData(), static_cast<std::size_t>(info.size())) ||
            ::fsync(file.get()) != 0 || !file.close()) {
            ::unlinkat(trash.info.get(), infoName.constData(), 0);
            return std::nullopt;
        }
        return candidate;
    }
    return std::nullopt;
}

// Renames without replacing anything at the target.
int renameNoReplace(int fromFolder, const QByteArray &from, int toFolder, const QByteArray &to)
{
    if (::renameat2(fromFolder, from.constData(), toFolder, to.constData(), RENAME_NOREPLACE) ==
        0) {
        return 0;
    }
    if (errno != EINVAL) {
        return errno;
    }
    // A file system that cannot refuse to replace: the target was checked free just before.
    int error = 0;
    if (FileProbe::statusAt(toFolder, to, &error) || error != ENOENT) {
        return EEXIST;
    }
    return ::renameat(fromFolder, from.constData(), toFolder, to.constData()) == 0 ? 0 : errno;
}

} // namespace

QString Trash::homeLocation()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/Trash");
}

std::optional<ItemIdentity> Trash::identity(const QString &base, const QStringList &pieces,
                                            Packages packages)
{
    const std::optional<Walk> walk = walkTo(base, pieces, packages);
    if (!walk) {
        return std::nullopt;
    }
    return walk->itemStatus.identity();
}

bool Trash::moveToTrash(const QString &base, const QStringList &pieces, Packages packages,
                        const std::optional<ItemIdentity> &expected)
{
    const std::optional<Walk> walk = walkTo(base, pieces, packages);
    if (!walk || (expected && *expected != walk->itemStatus.identity())) {
        return false;
    }
    const std::optional<TrashFolders> trash = openTrash();
    // Only a rename within one mount: nothing is ever copied and deleted.
    if (!trash ||
        !onSameMount(walk->statuses.back(), trash->filesStatus,
                     homeLocation() + QStringLiteral("/files")) ||
        trash->filesStatus.device != walk->itemStatus.device) {
        return false;
    }
    reachStage(MoveStage::Checked);

    const QByteArray info = trashInfo(walk->path);
    for (int attempt = 1;; ++attempt) {
        const std::optional<QByteArray> name = reserveName(*trash, walk->itemName(), info, attempt);
        if (!name) {
            return false;
        }
        const QByteArray infoName = *name + ".trashinfo";
        const auto dropRecord = [&] { ::unlinkat(trash->info.get(), infoName.constData(), 0); };
        if (!stillInPlace(*walk, base)) {
            dropRecord();
            return false;
        }
        reachStage(MoveStage::Verified);
        const int error =
            renameNoReplace(walk->parent().get(), walk->itemName(), trash->files.get(), *name);
        if (error == EEXIST) {
            dropRecord(); // taken meanwhile: the next name
            continue;
        }
        if (error != 0) {
            dropRecord();
            return false;
        }
        // Whatever took the item's place in the last instant went instead: put it back.
        const std::optional<FileStatus> moved = FileProbe::statusAt(trash->files.get(), *name);
        if (!moved || !sameObject(*moved, walk->itemStatus)) {
            if (renameNoReplace(trash->files.get(), *name, walk->parent().get(),
                                walk->itemName()) == 0) {
                dropRecord();
            }
            return false;
        }
        return true;
    }
}

void Trash::setMoveStageHookForTesting(std::function<void(MoveStage)> hook)
{
    stageHook() = std::move(hook);
}

} // namespace kelvo
