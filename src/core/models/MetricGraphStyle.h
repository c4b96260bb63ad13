#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace kelvo {

// How the metric graphs are drawn; the user's choice, stored under "graphStyle".
class MetricGraphStyle
{
public:
    enum Value {
        Segments,
        Bar,
        Line,
        Area,
        Ring,
        Dots,
        Wave,
        Steps,
        Heat,
        Dual,
        Gauge,
    };

    constexpr MetricGraphStyle(Value value) : m_value(value) {}

    Value value() const { return m_value; }
    // The stored name: the case's own name ("segments", "area", ...).
    QString rawValue() const;
    QString id() const { return rawValue(); }
    // The system symbol shown beside the style's name.
    QString symbol() const;

    // Only an exact, case-sensitive raw value gives a style.
    static std::optional<MetricGraphStyle> fromRawValue(const QString &raw);
    static QList<MetricGraphStyle> allCases();
    // The style for a stored text: a raw value, an older name, or else area.
    static MetricGraphStyle saved(const std::optional<QString> &stored);

    bool operator==(const MetricGraphStyle &) const = default;

private:
    Value m_value;
};

} // namespace kelvo
