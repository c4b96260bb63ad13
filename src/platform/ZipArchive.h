#pragma once

#include <QString>

namespace kelvo::ZipArchive {

// Extracts the zip archive into the existing folder `destination`, as "ditto -x -k" does on a
// Mac, through libarchive with its secure-extraction checks. Each entry's own name is checked
// first (not empty, not absolute, no ".." part) and then placed under the destination; writing
// through a symbolic link and ".." in any path are refused by libarchive as well. Only regular
// files, folders and symbolic links are accepted; no owner, set-id or sticky bits are applied.
// The working folder of the process never changes. Throws SystemError naming the entry at the
// first problem; what was extracted until then stays for the caller to remove.
void extract(const QString &archivePath, const QString &destination);

} // namespace kelvo::ZipArchive
