#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

namespace kelvo {

// Which file-system object a path names. File numbers are handed out again as soon as a file
// is deleted, so the number alone cannot tell a new file from the one the user looked at; the
// birth time can (where the file system records none, the last status change stands in).
struct ItemIdentity
{
    quint64 device = 0;         // the file-system number of the volume that holds the item
    quint64 inode = 0;          // the item's file number on that volume
    qint64 bornNanoseconds = 0; // birth (or status-change) time since 1970, in nanoseconds

    friend bool operator==(const ItemIdentity &, const ItemIdentity &) = default;

    // The item at the path itself, a final link not followed; nothing when it cannot be read.
    static std::optional<ItemIdentity> of(const QString &path);
};

} // namespace kelvo
