/*
 * Turns update sources into their text form and back, with one switch holding the spellings for
 * both directions.
 */
#include "core/models/UpdateSource.h"

#include <array>

namespace kelvo {
namespace {

// The reverse lookup tries only the sources listed here: one left out could still be written as
// text but not read back.
constexpr std::array kSources{UpdateSource::AppStore, UpdateSource::Sparkle, UpdateSource::Homebrew,
                              UpdateSource::Website};

} // namespace

QString rawValue(UpdateSource source)
{
    switch (source) {
    case UpdateSource::AppStore:
        return QStringLiteral("appStore");
    case UpdateSource::Sparkle:
        return QStringLiteral("sparkle");
    case UpdateSource::Homebrew:
        return QStringLiteral("homebrew");
    case UpdateSource::Website:
        return QStringLiteral("website");
    }
    return QString();
}

std::optional<UpdateSource> updateSourceFromRawValue(const QString &raw)
{
    for (const UpdateSource source : kSources) {
        if (rawValue(source) == raw) {
            return source;
        }
    }
    return std::nullopt;
}

} // namespace kelvo
