#include "core/safety/TrashMover.h"

#include "platform/Trash.h"

#include <QDir>
#include <QFileInfo>

namespace kelvo {
namespace {

// The home with its links resolved; empty when there is no absolute home.
QString resolvedHome(const QString &home)
{
    // An empty home would make the root "/" and the machine's own top folders qualify.
    if (!QDir::isAbsolutePath(home)) {
        return {};
    }
    const QString resolved = QFileInfo(home).canonicalFilePath();
    return resolved.isEmpty() ? home : resolved;
}

// The names from the home down to the item, when the path's text qualifies.
std::optional<QStringList> piecesBelow(const QString &path, const QString &home)
{
    if (home.isEmpty()) {
        return std::nullopt;
    }
    const QString root = home + QLatin1Char('/');
    if (!path.startsWith(root) || path.contains(QLatin1Char('\n')) ||
        path.contains(QLatin1Char('\r'))) {
        return std::nullopt;
    }
    const QStringList pieces = path.mid(root.size()).split(QLatin1Char('/'));
    if (pieces.size() < 2 || !TrashMover::allowedFolders().contains(pieces.first())) {
        return std::nullopt;
    }
    for (const QString &piece : pieces) {
        // Hidden items, ".", ".." and doubled or trailing slashes.
        if (piece.isEmpty() || piece.startsWith(QLatin1Char('.'))) {
            return std::nullopt;
        }
    }
    return pieces;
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
    const QString base = resolvedHome(home);
    const std::optional<QStringList> pieces = piecesBelow(path, base);
    if (!pieces) {
        return std::nullopt;
    }
    return Trash::identity(base, *pieces, Trash::Packages::Refused);
}

bool TrashMover::moveToTrash(const QString &path, const std::optional<Identity> &expected)
{
    const QString base = resolvedHome(QDir::homePath());
    const std::optional<QStringList> pieces = piecesBelow(path, base);
    if (!pieces) {
        return false;
    }
    return Trash::moveToTrash(base, *pieces, Trash::Packages::Refused, expected);
}

} // namespace kelvo
