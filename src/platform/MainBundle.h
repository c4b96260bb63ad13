#pragma once

#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <optional>

namespace kelvo::MainBundle {

// The running app's bundle: where it lies and its Info.plist values.
struct Bundle
{
    // The bundle folder ("…/Kelvo.app"); nothing when the app does not run from one.
    std::optional<QString> path;
    QVariantMap info;
};

// Kelvo is no app bundle here: there is no path, and the Info values come from the build:
// "CFBundleIdentifier" "app.kelvo.mac", "CFBundleShortVersionString" the project version and
// "CFBundleVersion" the build number (the CMake setting KELVO_BUILD), both as text.
Bundle current();
std::optional<QString> path();
// The value under the key, or an invalid QVariant when there is none.
QVariant infoValue(const QString &key);

// Replaces what current() reports until called again with nothing (tests only).
void setForTesting(std::optional<Bundle> bundle);

} // namespace kelvo::MainBundle
