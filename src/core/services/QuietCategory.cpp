/*
 * Gives each tweak category its display name, finds a category by that name, and tells which ones
 * belong to the configuration profile.
 */
#include "core/services/QuietCategory.h"

namespace kelvo {

QString QuietCategory::rawValue() const
{
    switch (m_value) {
    case Intelligence:
        return QStringLiteral("Apple Intelligence");
    case Privacy:
        return QStringLiteral("Privacy");
    case Apps:
        return QStringLiteral("Apple apps");
    case Annoyances:
        return QStringLiteral("Annoyances");
    case Finder:
        return QStringLiteral("Finder");
    case Dock:
        return QStringLiteral("Dock & windows");
    case Typing:
        return QStringLiteral("Typing");
    }
    // Reached only by a value outside the enumeration, since each enumerator returns above.
    return QString();
}

bool QuietCategory::profile() const
{
    return m_value == Intelligence || m_value == Privacy || m_value == Apps;
}

std::optional<QuietCategory> QuietCategory::fromRawValue(const QString &raw)
{
    // Compares against rawValue(), so names are kept in one switch; a category absent from
    // allCases() could not be found.
    for (const QuietCategory category : allCases()) {
        if (category.rawValue() == raw) {
            return category;
        }
    }
    return std::nullopt;
}

QList<QuietCategory> QuietCategory::allCases()
{
    return {Intelligence, Privacy, Apps, Annoyances, Finder, Dock, Typing};
}

} // namespace kelvo
