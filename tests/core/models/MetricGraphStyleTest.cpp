/*
 * Fixes the names by which graph styles are stored and the symbol each one shows. The first test
 * walks all styles in order and takes each through its raw value and back. The second covers
 * reading a saved setting, where older names are still understood and anything unknown falls back
 * to the area style.
 */
#include "core/models/MetricGraphStyle.h"

#include <gtest/gtest.h>

using namespace kelvo;

namespace {

TEST(MetricGraphStyleTest, CasesRawValuesAndSymbols)
{
    // Row order matters: rows are matched to allCases by index.
    const std::pair<const char *, const char *> table[] = {
        {"segments", "chart.bar.fill"},
        {"bar", "rectangle.fill"},
        {"line", "chart.xyaxis.line"},
        {"area", "mountain.2.fill"},
        {"ring", "circle.circle"},
        {"dots", "chart.dots.scatter"},
        {"wave", "waveform"},
        {"steps", "chart.bar.xaxis"},
        {"heat", "thermometer.sun.fill"},
        {"dual", "chart.line.uptrend.xyaxis"},
        {"gauge", "gauge.with.needle"},
    };
    const QList<MetricGraphStyle> all = MetricGraphStyle::allCases();
    // Must stop the test on a mismatch, since the loop would read past the table if there were
    // more styles than rows.
    ASSERT_EQ(all.size(), 11);
    for (qsizetype i = 0; i < all.size(); ++i) {
        EXPECT_EQ(all[i].rawValue(), QString::fromUtf8(table[i].first));
        EXPECT_EQ(all[i].id(), all[i].rawValue());
        EXPECT_EQ(all[i].symbol(), QString::fromUtf8(table[i].second));
        EXPECT_EQ(MetricGraphStyle::fromRawValue(all[i].rawValue()), all[i]);
    }
    // Matching is case-sensitive, and the older name "bars" is refused here; only saved translates
    // it.
    EXPECT_FALSE(MetricGraphStyle::fromRawValue(QStringLiteral("Area")));
    EXPECT_FALSE(MetricGraphStyle::fromRawValue(QStringLiteral("bars")));
}

TEST(MetricGraphStyleTest, SavedReadsCurrentAndOlderNames)
{
    // The older "bars" becomes Segments, not the similarly spelled Bar. Older names are
    // case-sensitive as well, so "Bars" ends up as Area.
    const std::pair<std::optional<QString>, MetricGraphStyle> table[] = {
        {std::nullopt, MetricGraphStyle::Area},
        {QString(), MetricGraphStyle::Area},
        {QStringLiteral("Area"), MetricGraphStyle::Area},
        {QStringLiteral("sparkles"), MetricGraphStyle::Area},
        {QStringLiteral("heat"), MetricGraphStyle::Heat},
        {QStringLiteral("ring"), MetricGraphStyle::Ring},
        {QStringLiteral("bars"), MetricGraphStyle::Segments},
        {QStringLiteral("pulse"), MetricGraphStyle::Wave},
        {QStringLiteral("stack"), MetricGraphStyle::Steps},
        {QStringLiteral("neon"), MetricGraphStyle::Dual},
        {QStringLiteral("minimal"), MetricGraphStyle::Line},
        {QStringLiteral("orbit"), MetricGraphStyle::Gauge},
        {QStringLiteral("Bars"), MetricGraphStyle::Area},
    };
    for (const auto &[stored, style] : table) {
        EXPECT_EQ(MetricGraphStyle::saved(stored), style)
            << stored.value_or("<none>").toStdString();
    }
}

} // namespace
