/*
 * Checks the theme chip and its menu against an AppState of their own. Menu entries are looked up
 * by object name and triggered, and the theme mode and resolved theme are read back from the
 * state; in the other direction, weather reports and themes set on the state must show in the
 * caption, tool tip, summary line and palette. The check mark is read from an entry's "symbol"
 * property, where it takes the place of the entry's usual symbol.
 */
#include "app/ThemeMenuChip.h"

#include "ShellFixtures.h"
#include "design/Grab.h"
#include "support/QtPrinters.h"

#include <QMenu>

#include <gtest/gtest.h>

namespace kelvo {
namespace {

struct ThemeMenu : ::testing::Test
{
    test::ShellState shell;
    AppState &state = *shell.state;
    // Declared last, so the chip is destroyed before the state it was built on.
    ThemeMenuChip chip{state};

    QList<QAction *> items() { return chip.menu()->actions(); }
    // findChild gives null for an unknown name, so the object names used here and those set by the
    // menu have to change together.
    QAction *item(const QString &name) { return chip.menu()->findChild<QAction *>(name); }
    static QString symbol(const QAction *action) { return action->property("symbol").toString(); }
};

TEST_F(ThemeMenu, ListsAutoTheSummaryAndTheSixThemes)
{
    QStringList texts;
    for (QAction *action : items()) {
        // A separator is written as a dash so that its place in the menu is compared too.
        texts << (action->isSeparator() ? QStringLiteral("—") : action->text());
    }
    EXPECT_EQ(texts, QStringList({"Auto (live weather)", "Checking weather…", "—", "Clear",
                                  "Cloudy", "Rain", "Winter", "Autumn", "Storm"}));
    EXPECT_FALSE(item(QStringLiteral("theme-summary"))->isEnabled()); // a plain text line
}

TEST_F(ThemeMenu, InTheAutomaticModeOnlyAutoCarriesTheCheckMark)
{
    EXPECT_EQ(symbol(item(QStringLiteral("theme-auto"))), QStringLiteral("checkmark"));
    // In the order of WeatherThemes::allCases, since i walks both lists together; a theme added
    // there needs its symbol at the same place here.
    const QStringList themeSymbols = {"sun.max.fill", "cloud.fill", "cloud.rain.fill",
                                      "snowflake",    "leaf.fill",  "cloud.bolt.rain.fill"};
    int i = 0;
    for (const WeatherTheme theme : WeatherThemes::allCases) {
        EXPECT_EQ(symbol(item(QStringLiteral("theme-") + WeatherThemes::rawValue(theme))),
                  themeSymbols[i++]);
    }
}

TEST_F(ThemeMenu, AManualChoiceSetsTheModeAndThemeTogetherAndMovesTheCheckMark)
{
    // Every observer sees the manual mode together with its theme, never the mode alone.
    QList<std::pair<bool, WeatherTheme>> seen;
    // Reads the state at each signal. A state that announced the mode before setting the theme
    // would leave an entry with the old theme in the list.
    QObject::connect(&state, &AppState::changed, [&] {
        seen.append({state.themeMode().isAuto(), state.resolvedTheme()});
    });
    item(QStringLiteral("theme-winter"))->trigger();

    EXPECT_EQ(state.themeMode(), WeatherThemeMode::manual(WeatherTheme::Winter));
    EXPECT_EQ(state.resolvedTheme(), WeatherTheme::Winter);
    // With an empty list the loop below would pass without checking anything.
    ASSERT_FALSE(seen.isEmpty());
    for (const auto &[isAuto, theme] : seen) {
        EXPECT_FALSE(isAuto);
        EXPECT_EQ(theme, WeatherTheme::Winter);
    }
    EXPECT_EQ(symbol(item(QStringLiteral("theme-winter"))), QStringLiteral("checkmark"));
    // Once a theme is chosen, the automatic entry shows its own symbol again, and themes not
    // chosen keep theirs.
    EXPECT_EQ(symbol(item(QStringLiteral("theme-auto"))), QStringLiteral("location"));
    EXPECT_EQ(symbol(item(QStringLiteral("theme-clear"))), QStringLiteral("sun.max.fill"));
    EXPECT_EQ(chip.text(), QStringLiteral("Winter"));
}

TEST_F(ThemeMenu, AutoGoesBackToTheWeathersTheme)
{
    state.setManualTheme(WeatherTheme::Storm);
    item(QStringLiteral("theme-auto"))->trigger();
    EXPECT_TRUE(state.themeMode().isAuto());
    // The expected theme is asked from the weather service, so the test does not depend on which
    // one it holds.
    EXPECT_EQ(state.resolvedTheme(), shell.weather->lastTheme());
    EXPECT_EQ(symbol(item(QStringLiteral("theme-auto"))), QStringLiteral("checkmark"));
}

TEST_F(ThemeMenu, TheChipShowsTheSceneWithTheSummaryAsHelp)
{
    // The mode is still automatic, so the report decides the scene. The state forms the caption
    // from it, while the summary goes unchanged to the tool tip and the menu line.
    state.applyWeather({WeatherTheme::Cloudy, false, QStringLiteral("Fog · 4°C"), false, 4.0, 45});
    EXPECT_EQ(chip.text(), QStringLiteral("Night mountain fog"));
    EXPECT_EQ(chip.toolTip(), QStringLiteral("Fog · 4°C"));
    EXPECT_EQ(item(QStringLiteral("theme-summary"))->text(), QStringLiteral("Fog · 4°C"));
}

TEST_F(ThemeMenu, ALongCaptionIsCutToOneLineOf205Points)
{
    // The longest caption the state produces.
    state.applyWeather({WeatherTheme::Winter, true, QStringLiteral("Ice"), false, -2.0, 56});
    EXPECT_EQ(chip.text(), QStringLiteral("Freezing rain on the ridge"));
    // The limit applies to the label; the padding on both sides comes on top.
    EXPECT_LE(chip.sizeHint().width(),
              ThemeMenuChip::kMaxLabelWidth + 2 * ThemeMenuChip::kPaddingX);
    // text() keeps the whole caption and only shownCaption() is cut, ending in an ellipsis
    // (U+2026). Whether a cut is needed depends on the font, so both outcomes pass.
    EXPECT_TRUE(chip.shownCaption() == chip.text() || chip.shownCaption().endsWith(QChar(0x2026)));
}

TEST_F(ThemeMenu, TheMenuIsDrawnLightByDaylightAndDarkOtherwise)
{
    state.setManualTheme(WeatherTheme::Clear);
    const QColor lightWindow = chip.menu()->palette().color(QPalette::Window);
    state.setManualTheme(WeatherTheme::Rain);
    const QColor darkWindow = chip.menu()->palette().color(QPalette::Window);
    // QColor::lightness() runs from 0 to 255, so these bounds leave room for tinted colours but
    // keep the two looks well apart.
    EXPECT_GT(lightWindow.lightness(), 200);
    EXPECT_LT(darkWindow.lightness(), 60);
}

TEST_F(ThemeMenu, Grab)
{
    state.setManualTheme(WeatherTheme::Autumn);
    // No layout gives the chip a size here, so it takes its own hint before the picture.
    chip.adjustSize();
    EXPECT_TRUE(test::saveGrab(chip, QStringLiteral("theme-chip-autumn")));
}

} // namespace
} // namespace kelvo
