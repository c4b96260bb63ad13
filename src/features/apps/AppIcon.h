#pragma once

#include <QIcon>
#include <QString>

namespace kelvo::AppIcon {

// The icon of the item at a path, as the desktop would show it: an app bundle's own icon file
// (its "CFBundleIconFile" in Contents/Resources) where Qt can read that format, else the
// desktop's icon for the file or folder. A null icon when there is neither. Looked up once per
// path and kept; GUI thread only.
QIcon forPath(const QString &path);

// Forgets the kept icons (tests change bundles under the same path).
void clearCache();

} // namespace kelvo::AppIcon
