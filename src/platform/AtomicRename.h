#pragma once

#include <QString>

namespace kelvo::AtomicRename {

// Exchanges the two file-system entries by path in one atomic kernel call (rename in exchange
// mode): afterwards each path names the other's former item. Both must exist on one volume.
// 0 on success, else the system's error number (EXDEV across volumes, ENOENT for a missing
// side, EINVAL where the file system cannot exchange); nothing is changed then. There is no
// fallback to two renames or a copy, which could leave neither item in place.
int exchange(const QString &first, const QString &second);

// Renames the item to a path where nothing is yet; an item already there is never replaced
// (EEXIST). 0 on success, else the system's error number.
int move(const QString &from, const QString &to);

} // namespace kelvo::AtomicRename
