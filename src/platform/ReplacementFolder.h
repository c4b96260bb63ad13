#pragma once

#include <QString>

namespace kelvo::ReplacementFolder {

// A new hidden folder (".Kelvo-update-XXXXXX", owner only) beside the installed bundle, made
// with mkdtemp and checked to lie on the bundle's volume, so the staged copy can be swapped in
// atomically and nothing else cleans it away. The caller removes it (FileTree::removeAll).
// Throws SystemError when it cannot be made there.
QString create(const QString &installedBundle);

} // namespace kelvo::ReplacementFolder
