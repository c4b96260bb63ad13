#pragma once

#include <QString>

#include <optional>

namespace kelvo {

// Where an available update comes from.
enum class UpdateSource {
    AppStore,
    Sparkle,
    Homebrew,
    Website,
};

// "appStore", "sparkle", "homebrew", "website".
QString rawValue(UpdateSource source);
// Only an exact, case-sensitive raw value gives a source.
std::optional<UpdateSource> updateSourceFromRawValue(const QString &raw);

} // namespace kelvo
