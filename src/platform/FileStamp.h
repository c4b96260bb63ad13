#pragma once

#include "platform/ItemIdentity.h"

#include <QString>

#include <optional>

namespace kelvo {

// What a file looked like at one moment: which file it was, its size and when it was last
// modified. A store keeps the stamp of the file it read or wrote, to tell later whether
// someone else changed the file since.
struct FileStamp
{
    ItemIdentity identity;
    qint64 size = 0;
    qint64 modifiedNanoseconds = 0;

    friend bool operator==(const FileStamp &, const FileStamp &) = default;

    // The file at the path, a final link followed; nothing when it cannot be read.
    static std::optional<FileStamp> of(const QString &path);
};

} // namespace kelvo
