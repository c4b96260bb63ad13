#include "core/services/BackgroundItemsScanner.h"

#include "platform/FileProbe.h"
#include "platform/PropertyList.h"

namespace kelvo::BackgroundItemsScanner {

namespace {
constexpr qint64 kPlistLimit = 1048576;
}

std::optional<QVariantMap> plist(const QString &path)
{
    const auto opened =
        FileProbe::readRegularFile(path, kPlistLimit - 1, FileProbe::FinalLink::Follow);
    if (!opened)
        return std::nullopt;
    const auto document = PropertyList::parse(opened->contents);
    if (!document || document->root.metaType().id() != QMetaType::QVariantMap)
        return std::nullopt;
    return document->root.toMap();
}

} // namespace kelvo::BackgroundItemsScanner
