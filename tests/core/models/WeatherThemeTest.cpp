/*
 * Pins the order, raw values and display names of the weather themes, and that a raw value leads
 * back to its theme by exact match alone.
 */
#include "core/models/WeatherTheme.h"

#include <QStringList>

#include <gtest/gtest.h>

using namespace kelvo;

TEST(WeatherThemeTest, ListsThemesInMenuOrderWithRawValuesAndNames)
{
    QStringList raws;
    QStringList names;
    // Both lists follow the order of allCases, so a moved, added or missing theme breaks the
    // joined texts below.
    for (WeatherTheme theme : WeatherThemes::allCases) {
        raws << WeatherThemes::rawValue(theme);
        names << WeatherThemes::displayName(theme);
        EXPECT_EQ(WeatherThemes::id(theme), WeatherThemes::rawValue(theme));
        EXPECT_EQ(WeatherThemes::fromRawValue(WeatherThemes::rawValue(theme)), theme);
    }
    EXPECT_EQ(raws.join(u',').toStdString(), "clear,cloudy,rain,winter,autumn,storm");
    EXPECT_EQ(names.join(u',').toStdString(), "Clear,Cloudy,Rain,Winter,Autumn,Storm");
}

TEST(WeatherThemeTest, RawValueMustMatchExactly)
{
    // Neither case nor surrounding white space is forgiven.
    for (const char *raw : {"Clear", " rain", "rain ", "STORM", "", "sunny", "clear\n"}) {
        EXPECT_FALSE(WeatherThemes::fromRawValue(QString::fromUtf8(raw)).has_value()) << raw;
    }
    EXPECT_EQ(WeatherThemes::fromRawValue(QStringLiteral("storm")), WeatherTheme::Storm);
}
