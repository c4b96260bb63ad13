#pragma once

#include <QString>
#include <QVariantMap>

#include <optional>

namespace kelvo::BackgroundItemsScanner {

// The top-level dictionary of the property-list file (XML or binary) at the path. Nothing when
// the file cannot be read, is not a regular file, holds 1,048,576 bytes or more, cannot be
// parsed, or its top level is not a dictionary. The bound holds for the bytes read, and a pipe
// planted under the name never blocks the read. Never throws.
std::optional<QVariantMap> plist(const QString &path);

} // namespace kelvo::BackgroundItemsScanner
