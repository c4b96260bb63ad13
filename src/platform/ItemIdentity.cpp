/*
 * Reduces the status of the item at a path to the fields that identify it.
 */
#include "platform/ItemIdentity.h"

#include "platform/FileProbe.h"

namespace kelvo {

std::optional<ItemIdentity> ItemIdentity::of(const QString &path)
{
    const std::optional<FileStatus> status = FileProbe::linkStatus(path);
    if (!status) {
        return std::nullopt;
    }
    return status->identity();
}

} // namespace kelvo
