/*
 * Ties each graph style to its stored name and its symbol through one table, and turns stored text
 * back into a style. The accessors index the table by enum value, while lookups by name scan it.
 * Reading a saved choice goes through saved(), which tries the current names first and then the
 * older ones.
 */
#include "core/models/MetricGraphStyle.h"

#include <array>

namespace kelvo {
namespace {

struct StyleInfo
{
    MetricGraphStyle::Value value;
    const char *raw;
    const char *symbol;
};

// Rows must stand in the order of the Value enum, because info() uses the value as the index: Ring
// is 4 and finds the fifth row. A style added in the middle of the enum needs its row at the same
// position, or every later style gets its neighbour's name and symbol.
constexpr std::array<StyleInfo, 11> kStyles{{
    {MetricGraphStyle::Segments, "segments", "chart.bar.fill"},
    {MetricGraphStyle::Bar, "bar", "rectangle.fill"},
    {MetricGraphStyle::Line, "line", "chart.xyaxis.line"},
    {MetricGraphStyle::Area, "area", "mountain.2.fill"},
    {MetricGraphStyle::Ring, "ring", "circle.circle"},
    {MetricGraphStyle::Dots, "dots", "chart.dots.scatter"},
    {MetricGraphStyle::Wave, "wave", "waveform"},
    {MetricGraphStyle::Steps, "steps", "chart.bar.xaxis"},
    {MetricGraphStyle::Heat, "heat", "thermometer.sun.fill"},
    {MetricGraphStyle::Dual, "dual", "chart.line.uptrend.xyaxis"},
    {MetricGraphStyle::Gauge, "gauge", "gauge.with.needle"},
}};

// Names earlier versions stored, and the styles that replaced them.
struct OlderName
{
    const char *stored;
    MetricGraphStyle::Value value;
};

constexpr std::array<OlderName, 6> kOlderNames{{
    {"bars", MetricGraphStyle::Segments},
    {"pulse", MetricGraphStyle::Wave},
    {"stack", MetricGraphStyle::Steps},
    {"neon", MetricGraphStyle::Dual},
    {"minimal", MetricGraphStyle::Line},
    {"orbit", MetricGraphStyle::Gauge},
}};

const StyleInfo &info(MetricGraphStyle::Value value)
{
    return kStyles[static_cast<size_t>(value)];
}

} // namespace

QString MetricGraphStyle::rawValue() const
{
    return QString::fromLatin1(info(m_value).raw);
}

QString MetricGraphStyle::symbol() const
{
    return QString::fromLatin1(info(m_value).symbol);
}

std::optional<MetricGraphStyle> MetricGraphStyle::fromRawValue(const QString &raw)
{
    for (const StyleInfo &style : kStyles) {
        if (raw == QLatin1String(style.raw)) {
            return MetricGraphStyle(style.value);
        }
    }
    return std::nullopt;
}

QList<MetricGraphStyle> MetricGraphStyle::allCases()
{
    QList<MetricGraphStyle> styles;
    for (const StyleInfo &style : kStyles) {
        styles.append(style.value);
    }
    return styles;
}

// Gives a usable style for whatever was stored: "ring" matches the table, "neon" misses it and
// becomes Dual through the older names, and an absent or unknown text becomes Area.
MetricGraphStyle MetricGraphStyle::saved(const std::optional<QString> &stored)
{
    if (!stored) {
        return Area;
    }
    if (const std::optional<MetricGraphStyle> style = fromRawValue(*stored)) {
        return *style;
    }
    for (const OlderName &older : kOlderNames) {
        if (*stored == QLatin1String(older.stored)) {
            return older.value;
        }
    }
    return Area;
}

} // namespace kelvo
