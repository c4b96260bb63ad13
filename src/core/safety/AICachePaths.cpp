/*
 * Decides by name which paths in a user's Library count as AI caches, then takes their identity or
 * moves them to the Trash. Both operations repeat the name check and hand over the path as pieces
 * relative to the home folder. The caller takes the identity first and passes it back for the
 * move.
 */
#include "core/safety/AICachePaths.h"

#include "core/models/CleanParsers.h"
#include "platform/Trash.h"

#include <QDir>

namespace kelvo {
namespace {

// "Library" and the names below it, for a path that qualifies by name.
QStringList piecesBelowHome(const QString &path, const QString &home)
{
    // Valid only after qualifiesByName() has accepted the path: the cut assumes that it starts
    // with the home folder and one slash.
    return path.mid(home.size() + 1).split(QLatin1Char('/'));
}

} // namespace

const QStringList &AICachePaths::cacheFolderNames()
{
    static const QStringList names = {
        QStringLiteral("Cache"),           QStringLiteral("Code Cache"),
        QStringLiteral("GPUCache"),        QStringLiteral("DawnGraphiteCache"),
        QStringLiteral("DawnWebGPUCache"),
    };
    return names;
}

bool AICachePaths::qualifiesByName(const QString &path, const QString &home)
{
    // An empty home would make the machine's own Library qualify.
    const QString root = home + QStringLiteral("/Library/");
    if (!QDir::isAbsolutePath(home) || !path.startsWith(root)) {
        return false;
    }
    const QStringList pieces = path.mid(root.size()).split(QLatin1Char('/'));
    // Two pieces are the least that name a product's folder, as in "Caches" and the name below it,
    // so "Caches" itself can never qualify.
    if (pieces.size() < 2) {
        return false;
    }
    for (const QString &piece : pieces) {
        // A ".." could lead back out of the folder after the prefix had matched. Empty pieces come
        // from doubled or trailing slashes, so a path ending in a slash is refused too.
        if (piece.isEmpty() || piece == QStringLiteral(".") || piece == QStringLiteral("..")) {
            return false;
        }
    }
    if (!CleanParsers::isAIName(pieces.at(1))) {
        return false;
    }
    const QString &place = pieces.first();
    if (place == QStringLiteral("Caches") || place == QStringLiteral("Logs")) {
        return true;
    }
    // The product's folder itself does not qualify here, only a listed cache folder in it or
    // something deeper.
    return place == QStringLiteral("Application Support") && pieces.size() >= 3 &&
           cacheFolderNames().contains(pieces.at(2));
}

std::optional<ItemIdentity> AICachePaths::identity(const QString &path, const QString &home)
{
    if (!qualifiesByName(path, home)) {
        return std::nullopt;
    }
    return Trash::identity(home, piecesBelowHome(path, home), Trash::Packages::Allowed);
}

bool AICachePaths::moveToTrash(const QString &path, const QString &home,
                               const ItemIdentity &expected)
{
    if (!qualifiesByName(path, home)) {
        return false;
    }
    return Trash::moveToTrash(home, piecesBelowHome(path, home), Trash::Packages::Allowed,
                              expected);
}

} // namespace kelvo
