#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace kelvo {

// The seven groups of the tweak catalogue, in the order the Optimize screen shows them.
class QuietCategory
{
public:
    enum Value { Intelligence, Privacy, Apps, Annoyances, Finder, Dock, Typing };

    constexpr QuietCategory(Value value) : m_value(value) {}

    Value value() const { return m_value; }
    // The display name: "Apple Intelligence", "Privacy", "Apple apps", ...
    QString rawValue() const;
    QString id() const { return rawValue(); }
    // Whether the category's tweaks are restrictions carried by the configuration profile
    // (the others are preferences).
    bool profile() const;

    // Only an exact, case-sensitive display name gives a category.
    static std::optional<QuietCategory> fromRawValue(const QString &raw);
    static QList<QuietCategory> allCases();

    bool operator==(const QuietCategory &) const = default;

private:
    Value m_value;
};

inline size_t qHash(QuietCategory category, size_t seed = 0) noexcept
{
    return ::qHash(int(category.value()), seed);
}

} // namespace kelvo
