#include "platform/FileStamp.h"

#include "platform/FileProbe.h"

#include <QFileInfo>

namespace kelvo {

std::optional<FileStamp> FileStamp::of(const QString &path)
{
    // The stamp is the stamp of what a read of the path gets, so a link is followed.
    const QString target = QFileInfo(path).canonicalFilePath();
    const std::optional<FileStatus> status = FileProbe::linkStatus(target);
    if (!status) {
        return std::nullopt;
    }
    return status->stamp();
}

} // namespace kelvo
