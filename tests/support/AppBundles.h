#pragma once

#include <QByteArray>
#include <QString>
#include <QVariantMap>

namespace kelvo::test {

// An Info.plist dictionary with "CFBundleIdentifier" and "CFBundleShortVersionString" (each
// left out when empty) and any further keys.
QVariantMap bundleInfo(const QString &identifier, const QString &version,
                       const QVariantMap &more = {});

// A folder app bundle at the path: "Contents/Info.plist" (XML, or binary) and an executable
// "Contents/MacOS/<name>".
void makeAppBundle(const QString &path, const QVariantMap &info, bool binary = false);
// The same with the Info.plist's bytes as given.
void makeAppBundle(const QString &path, const QByteArray &infoPlist);

// The short version in the bundle's Info.plist, or an empty text.
QString bundleVersion(const QString &path);

} // namespace kelvo::test
