#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace kelvo::FileTree {

// The names of the folder's direct entries, hidden ones included, in no particular order.
// Nothing when the folder cannot be listed; `error` then holds the system's error number.
std::optional<QStringList> entries(const QString &folder, int *error = nullptr);

// Creates one folder (its parent must exist) with the given permissions. 0 or the system's
// error number (EEXIST when something is there already).
int makeFolder(const QString &path, unsigned int permissions = 0700);

// Deletes the item and, for a folder, everything inside it, through folder descriptors that
// never follow a symbolic link: a link inside is removed as a link, and nothing outside the
// tree is touched. A folder without write or search permission for its owner gets it first.
// False when anything could not be removed (the rest is still tried); a missing item is true.
bool removeAll(const QString &path);

} // namespace kelvo::FileTree
