#include "core/safety/TrashMover.h"

#include "platform/FileProbe.h"
#include "platform/Trash.h"

#include <QDir>
#include <QFileInfo>

namespace kelvo {
namespace {

// Neither a package nor a volume; a failed read counts as a refusal.
bool isPlainFolder(const QString &path)
{
    const std::optional<bool> package = FileProbe::isPackage(path);
    const std::optional<bool> volume = FileProbe::isVolume(path);
    return package.has_value() && volume.has_value() && !*package && !*volume;
}

QString parentOf(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

} // namespace

const QStringList &TrashMover::allowedFolders()
{
    static const QStringList folders = {
        QStringLiteral("Desktop"),  QStringLiteral("Downloads"), QStringLiteral("Documents"),
        QStringLiteral("Pictures"), QStringLiteral("Movies"),    QStringLiteral("Music"),
    };
    return folders;
}

std::optional<TrashMover::Identity> TrashMover::identity(const QString &path, const QString &home)
{
    // An empty home would make the root "/" and the machine's own top folders qualify.
    if (!QDir::isAbsolutePath(home)) {
        return std::nullopt;
    }
    const QString resolvedHome = QFileInfo(home).canonicalFilePath();
    const QString root = (resolvedHome.isEmpty() ? home : resolvedHome) + QLatin1Char('/');
    if (!path.startsWith(root)) {
        return std::nullopt;
    }
    if (path.contains(QLatin1Char('\n')) || path.contains(QLatin1Char('\r'))) {
        return std::nullopt;
    }
    const QStringList pieces = path.mid(root.size()).split(QLatin1Char('/'));
    if (pieces.size() < 2 || !allowedFolders().contains(pieces.first())) {
        return std::nullopt;
    }
    for (const QString &piece : pieces) {
        if (piece.isEmpty() || piece.startsWith(QLatin1Char('.'))) {
            return std::nullopt;
        }
    }
    const std::optional<FileStatus> status = FileProbe::plainItemStatus(path);
    if (!status) {
        return std::nullopt;
    }
    for (QString folder = parentOf(path); folder.startsWith(root); folder = parentOf(folder)) {
        if (!isPlainFolder(folder)) {
            return std::nullopt;
        }
    }
    if (status->type == FileStatus::Type::Directory && !isPlainFolder(path)) {
        return std::nullopt;
    }
    return Identity{status->device, status->inode};
}

bool TrashMover::moveToTrash(const QString &path, const std::optional<Identity> &expected)
{
    const std::optional<Identity> current = identity(path, QDir::homePath());
    if (!current || (expected && *expected != *current)) {
        return false;
    }
    return Trash::moveToTrash(path);
}

} // namespace kelvo
