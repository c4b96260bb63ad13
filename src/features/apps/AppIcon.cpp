/*
 * Finds the icon for a path and remembers it. forPath() asks the cache first, then reads an app
 * bundle's property list for its own icon file, and falls back to the desktop's icon provider for
 * whatever exists at the path. The cache is one map shared by all callers, without a lock.
 */
#include "features/apps/AppIcon.h"

#include "core/services/BackgroundItemsScanner.h"

#include <QFileIconProvider>
#include <QFileInfo>
#include <QHash>
#include <QImageReader>

namespace kelvo::AppIcon {
namespace {

QHash<QString, QIcon> &cache()
{
    static QHash<QString, QIcon> icons;
    return icons;
}

// The bundle's icon file, only by a plain file name inside its Resources folder.
QIcon bundleIcon(const QString &bundle)
{
    const auto info =
        BackgroundItemsScanner::plist(bundle + QStringLiteral("/Contents/Info.plist"));
    if (!info) {
        return {};
    }
    const QString name = info->value(QStringLiteral("CFBundleIconFile")).toString();
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.startsWith(QLatin1Char('.'))) {
        return {};
    }
    const QString base = bundle + QStringLiteral("/Contents/Resources/") + name;
    // Names come with or without an extension: "Tool" is tried as "Tool", "Tool.icns" and
    // "Tool.png". A file that Qt cannot decode does not end the search; the next candidate gets
    // its turn.
    for (const QString &file :
         {base, base + QStringLiteral(".icns"), base + QStringLiteral(".png")}) {
        if (!QFileInfo(file).isFile()) {
            continue;
        }
        QImageReader reader(file);
        const QImage image = reader.read();
        if (!image.isNull()) {
            return QIcon(QPixmap::fromImage(image));
        }
    }
    return {};
}

} // namespace

QIcon forPath(const QString &path)
{
    auto found = cache().constFind(path);
    if (found != cache().constEnd()) {
        return *found;
    }
    QIcon icon;
    const QFileInfo info(path);
    if (info.isDir() && path.endsWith(QLatin1String(".app"))) {
        icon = bundleIcon(path);
    }
    if (icon.isNull() && info.exists()) {
        static QFileIconProvider provider;
        icon = provider.icon(info);
    }
    // Null icons are kept too, so a path that had no icon stays without one until clearCache(),
    // even if a file appears there later.
    cache().insert(path, icon);
    return icon;
}

void clearCache()
{
    cache().clear();
}

} // namespace kelvo::AppIcon
