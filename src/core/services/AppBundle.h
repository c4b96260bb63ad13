#pragma once

#include <QString>

#include <optional>

namespace kelvo::AppBundle {

// The bundle identifier of the app Kelvo itself is.
QString mainIdentifier();

// The "CFBundleIdentifier" of the bundle folder at the path (its "Contents/Info.plist", read
// with the bounded reader): nothing when it is not a folder, the list cannot be read or the
// identifier is not a non-empty text.
std::optional<QString> identifier(const QString &bundlePath);

// The last path component without its extension: "/Applications/Foo Bar.app" → "Foo Bar".
QString displayName(const QString &bundlePath);

// The text after the last "." of the last path component; empty when there is none.
QString pathExtension(const QString &path);

} // namespace kelvo::AppBundle
