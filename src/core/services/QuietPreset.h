#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace kelvo {

// The three named selections of the tweak catalogue. The raw value is the display name and
// the base name of the preset's signed profile among the app's resources.
class QuietPreset
{
public:
    enum Value { Minimal, Recommended, Focus };

    constexpr QuietPreset(Value value) : m_value(value) {}

    Value value() const { return m_value; }
    // "Minimal", "Recommended", "Extreme".
    QString rawValue() const;
    QString id() const { return rawValue(); }

    // Only an exact raw value gives a preset ("Extreme" is the focus preset).
    static std::optional<QuietPreset> fromRawValue(const QString &raw);
    static QList<QuietPreset> allCases();

    bool operator==(const QuietPreset &) const = default;

private:
    Value m_value;
};

} // namespace kelvo
