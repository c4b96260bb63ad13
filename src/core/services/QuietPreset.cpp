/*
 * Maps each preset to its raw name and back; the lookup compares against rawValue() itself, so
 * both directions share one set of names.
 */
#include "core/services/QuietPreset.h"

namespace kelvo {

QString QuietPreset::rawValue() const
{
    switch (m_value) {
    case Minimal:
        return QStringLiteral("Minimal");
    case Recommended:
        return QStringLiteral("Recommended");
    case Focus:
        return QStringLiteral("Extreme");
    }
    return QString();
}

std::optional<QuietPreset> QuietPreset::fromRawValue(const QString &raw)
{
    // The comparison is case-sensitive, so "focus" or "minimal" gives none.
    for (const QuietPreset preset : allCases()) {
        if (preset.rawValue() == raw) {
            return preset;
        }
    }
    return std::nullopt;
}

QList<QuietPreset> QuietPreset::allCases()
{
    return {Minimal, Recommended, Focus};
}

} // namespace kelvo
