/*
 * Checks the shared widgets through what they expose (colours, geometry, size hints, painted
 * pixels) and compares it with the palette of the theme in force. Theme and accessibility settings
 * live in process-wide objects, so a test changes those first and then reads the widget, and the
 * fixture puts them back. Tests that depend on layout or visibility show the widget before
 * measuring, and run the event loop where a layout has to settle. The last test draws the widgets
 * together on a Showcase stage and saves one image per theme.
 */
#include "Grab.h"
#include "Showcase.h"

#include "design/ActivitySpinner.h"
#include "design/Fonts.h"
#include "design/InlineProgressBanner.h"
#include "design/KelvoFrostPanelBackground.h"
#include "design/KelvoGlassCard.h"
#include "design/LinearProgressBar.h"
#include "design/PrimaryKelvoButton.h"
#include "design/SectionHero.h"
#include "design/Symbols.h"
#include "design/ThemedLabel.h"
#include "platform/Accessibility.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

using namespace kelvo;
using Setting = Accessibility::Setting;

namespace {

// Starts each test from Clear by day and restores it afterwards, since the shared theme and
// accessibility objects outlive a single test. TearDown also runs when an ASSERT leaves a test
// early, so an override can't leak into the next one.
class SharedWidgets : public ::testing::Test
{
protected:
    void SetUp() override { ThemeContext::shared().set(WeatherTheme::Clear, true); }
    void TearDown() override
    {
        Accessibility::shared().clearOverrides();
        ThemeContext::shared().set(WeatherTheme::Clear, true);
    }
};

struct ThemeCase
{
    WeatherTheme theme;
    bool day;
    // Becomes part of the saved image's name, as in "shared-clear-day", so it has to differ
    // between rows.
    const char *name;
};
const ThemeCase kGrabThemes[] = {
    {WeatherTheme::Clear, true, "clear-day"},
    {WeatherTheme::Storm, false, "storm-night"},
    {WeatherTheme::Autumn, true, "autumn-day"},
};

} // namespace

TEST_F(SharedWidgets, FrostPanelTurnsOpaqueForReduceTransparencyOrContrast)
{
    const struct
    {
        // The third value is the expected result: either setting alone is enough to make the panel
        // solid.
        bool transparency, contrast, solid;
    } rows[] = {
        {false, false, false}, {true, false, true}, {false, true, true}, {true, true, true}};
    const auto palette = KelvoThemePalette::palette(WeatherTheme::Cloudy, true);
    for (const auto &row : rows) {
        Accessibility::shared().setOverride(Setting::ReduceTransparency, row.transparency);
        Accessibility::shared().setOverride(Setting::IncreaseContrast, row.contrast);
        // solid() takes no argument and reads the settings, so both overrides must be in place
        // before this call. fillFor() gets the answer passed in.
        const bool solid = KelvoFrostPanelBackground::solid();
        EXPECT_EQ(solid, row.solid);
        const auto fill = KelvoFrostPanelBackground::fillFor(palette, solid);
        // rgb() leaves alpha out, so this compares the tint alone; alpha is checked separately
        // below. The tolerance of 0.003 leaves room for alpha rounded to steps of 1/255, which is
        // off by at most about 0.002.
        EXPECT_EQ(fill.top.rgb(), palette.frostTint.rgb());
        EXPECT_NEAR(fill.top.alphaF(), row.solid ? 1 : 0.87, 0.003);
        EXPECT_NEAR(fill.bottom.alphaF(), row.solid ? 1 : 0.73, 0.003);
    }
}

TEST_F(SharedWidgets, FrostPanelBorderStopsByAppearance)
{
    // Rain and Storm get the faint border even by day, and Clear gets it at night. The first row
    // spells out std::tuple so the list's type can be deduced; the braced rows then convert to it.
    for (const auto &[theme, day, first] : {std::tuple{WeatherTheme::Rain, true, 0.28},
                                            {WeatherTheme::Storm, true, 0.28},
                                            {WeatherTheme::Clear, false, 0.28},
                                            {WeatherTheme::Clear, true, 0.77},
                                            {WeatherTheme::Winter, true, 0.77}}) {
        const auto border =
            KelvoFrostPanelBackground::borderFor(KelvoThemePalette::palette(theme, day));
        EXPECT_NEAR(border.first.alphaF(), first, 0.003);
        // The later stops are fixed shares of the first: 0.77 gives 0.231 and 0.462, 0.28 gives
        // 0.084 and 0.168.
        EXPECT_NEAR(border.middle.alphaF(), first * 0.3, 0.003);
        EXPECT_NEAR(border.last.alphaF(), first * 0.6, 0.003);
        EXPECT_EQ(border.first.rgb(), QColor(Qt::white).rgb());
    }
}

TEST_F(SharedWidgets, SolidPanelCoversWhatIsBehindIt)
{
    const auto palette = KelvoThemePalette::palette(WeatherTheme::Clear, true);
    for (bool solid : {true, false}) {
        QImage image(200, 120, QImage::Format_ARGB32_Premultiplied);
        // A black backdrop makes translucency measurable: whatever shows through the fill darkens
        // the tint, so only the solid panel can match frostTint exactly at its centre.
        image.fill(Qt::black);
        QPainter p(&image);
        KelvoFrostPanelBackground::paint(p, QRectF(20, 20, 160, 80), palette, solid);
        // Painting has to be finished before the pixels are read. The centre of the panel is 20 +
        // 160 / 2 by 20 + 80 / 2, hence (100, 60).
        p.end();
        const QColor centre = image.pixelColor(100, 60);
        if (solid) {
            EXPECT_EQ(centre.rgb(), palette.frostTint.rgb());
        } else {
            EXPECT_NE(centre.rgb(), palette.frostTint.rgb());
        }
        // Nothing of the fill outside the rounded corner.
        EXPECT_EQ(image.pixelColor(21, 21).rgb(), QColor(Qt::black).rgb());
    }
}

TEST_F(SharedWidgets, GlassCardSpansTheWidthWithContentAtItsLeadingEdge)
{
    QWidget host;
    host.resize(600, 300);
    auto *column = new QVBoxLayout(&host);
    column->setContentsMargins(20, 20, 20, 20);
    auto *card = new KelvoGlassCard(12);
    auto *label = new ThemedLabel(QStringLiteral("Short"), Fonts::system(13));
    card->setContent(label);
    column->addWidget(card);
    // The stretch takes the spare height, so the card stays as tall as its content instead of
    // filling the 300 pixels of the host.
    column->addStretch();
    host.show();
    QCoreApplication::processEvents();

    // 600 less the column's margins of 20 on both sides. The card's own padding of 12 adds 24 to
    // the label's height and places the label at (12, 12).
    EXPECT_EQ(card->width(), 560);
    EXPECT_EQ(card->height(), label->height() + 24);
    EXPECT_EQ(label->x(), 12);
    EXPECT_EQ(label->y(), 12);
    // Its panel sits behind it, grown only by the room for the shadow.
    KelvoFrostPanelBackground *panel = card->panel();
    // The panel is a sibling of the card, not its child. The geometry comparison below relies on
    // that, because both rectangles must be in the host's coordinates.
    ASSERT_EQ(panel->parentWidget(), &host);
    EXPECT_EQ(panel->geometry().marginsRemoved(panel->shadowRoom()), card->geometry());
    // panelRect() is in the panel's own coordinates: the card's size, moved in by the shadow room
    // on the left and top.
    EXPECT_EQ(panel->panelRect(),
              QRectF(QRect(QPoint(), card->size()))
                  .translated(panel->shadowRoom().left(), panel->shadowRoom().top()));
    // Hiding a widget doesn't hide its siblings in Qt, so the card has to pass its visibility on
    // to the panel, in both directions.
    card->hide();
    EXPECT_FALSE(panel->isVisible());
    card->show();
    EXPECT_TRUE(panel->isVisible());
}

TEST_F(SharedWidgets, PrimaryButtonColoursFollowPaletteAndState)
{
    // One button lives through all the rows, so its colours must follow a theme change after
    // construction.
    PrimaryKelvoButton button(QStringLiteral("Check installation"),
                              QStringLiteral("arrow.clockwise"), true, [] {});
    for (const auto &[theme, day, label] :
         {std::tuple{WeatherTheme::Clear, true, QColor(Qt::white)},
          {WeatherTheme::Rain, true, QColor(Qt::black)},
          {WeatherTheme::Autumn, false, QColor(Qt::black)}}) {
        ThemeContext::shared().set(theme, day);
        const auto palette = KelvoThemePalette::palette(theme, day);
        // The row before left the button disabled, so it is enabled again before the active
        // colours are read.
        button.setEnabled(true);
        EXPECT_EQ(button.labelColor(), label);
        EXPECT_EQ(button.capsuleColor(), palette.accent);
        button.setEnabled(false);
        EXPECT_EQ(button.labelColor(), palette.secondaryInk);
        // The disabled capsule is the same grey at 0.3 alpha in every row, whatever the accent;
        // only the label still comes from the palette.
        EXPECT_EQ(button.capsuleColor().rgb(), QColor(142, 142, 147).rgb());
        EXPECT_NEAR(button.capsuleColor().alphaF(), 0.3, 0.003);
    }
}

TEST_F(SharedWidgets, DisabledPrimaryButtonNeverRunsItsAction)
{
    int runs = 0;
    // The third argument is the initial enabled state, false here. The action captures runs by
    // reference, so runs is declared first and outlives the button.
    PrimaryKelvoButton button(QStringLiteral("Clean"), QString(), false, [&] { ++runs; });
    button.show();
    QTest::mouseClick(&button, Qt::LeftButton);
    button.setFocus();
    QTest::keyClick(&button, Qt::Key_Space);
    EXPECT_EQ(runs, 0);
    button.setEnabled(true);
    QTest::mouseClick(&button, Qt::LeftButton);
    // The count isn't reset: the click brings it to 1 and the space key to 2, so an action that
    // fired twice for one input would show.
    EXPECT_EQ(runs, 1);
    button.setFocus();
    QTest::keyClick(&button, Qt::Key_Space);
    EXPECT_EQ(runs, 2);
}

TEST_F(SharedWidgets, PrimaryButtonWithoutSymbolIsTitleAndPadding)
{
    PrimaryKelvoButton plain(QStringLiteral("Review"), QString(), true, {});
    PrimaryKelvoButton withSymbol(QStringLiteral("Review"), QStringLiteral("checkmark"), true, {});
    const QFontMetricsF fm(Fonts::system(13, QFont::DemiBold));
    // Padding is 28 across and 16 down in total. It is added before rounding up, so a text 41.3
    // wide gives 69.3 and then 70.
    EXPECT_EQ(plain.sizeHint().width(), int(std::ceil(fm.horizontalAdvance("Review") + 28)));
    EXPECT_EQ(plain.sizeHint().height(), int(std::ceil(fm.height() + 16)));
    // The symbol's extra width is checked only where symbols are available. The margin of 6 asks
    // for more than a token difference.
    if (Symbols::available()) {
        EXPECT_GT(withSymbol.sizeHint().width(), plain.sizeHint().width() + 6);
    }
}

TEST_F(SharedWidgets, ProgressBannerClampsItsFraction)
{
    InlineProgressBanner banner(QStringLiteral("Scanning caches…"), 1.7);
    // isVisible() is false for children of a window that hasn't been shown, so the banner is shown
    // before bar and spinner are checked.
    banner.show();
    EXPECT_EQ(banner.title(), QStringLiteral("Scanning caches…"));
    EXPECT_TRUE(banner.bar()->isVisible());
    EXPECT_FALSE(banner.spinner()->isVisible());
    EXPECT_EQ(banner.bar()->value(), 1);
    banner.setProgress(-0.2);
    EXPECT_EQ(banner.bar()->value(), 0);
    banner.setProgress(0.5);
    EXPECT_EQ(banner.bar()->value(), 0.5);
    // No value is different from 0: it swaps the bar for a running spinner, while 0 keeps an empty
    // bar.
    banner.setProgress(std::nullopt);
    EXPECT_FALSE(banner.bar()->isVisible());
    EXPECT_TRUE(banner.spinner()->isVisible());
    EXPECT_TRUE(banner.spinner()->isSpinning());
    EXPECT_EQ(banner.spinner()->sizeHint(), QSize(16, 16));
}

TEST_F(SharedWidgets, SectionHeroKeepsBothLinesLeading)
{
    QWidget host;
    host.resize(420, 300);
    auto *column = new QVBoxLayout(&host);
    auto *hero = new SectionHero(
        QStringLiteral("Settings"),
        QStringLiteral("Kelvo engine, safety, themes, and access. A subtitle long enough to wrap "
                       "onto a second line at this width, and then some more."));
    column->addWidget(hero);
    column->addStretch();
    host.show();
    QCoreApplication::processEvents();
    // The column keeps its default margins, which depend on the style, so they are read back
    // instead of written as numbers.
    EXPECT_EQ(hero->width(),
              host.width() - column->contentsMargins().left() - column->contentsMargins().right());
    EXPECT_EQ(hero->titleLabel()->x(), hero->subtitleLabel()->x());
    EXPECT_EQ(hero->subtitleLabel()->width(), hero->width());
    // Proves that the subtitle wrapped: it must be about two lines tall, with 2 pixels of slack.
    EXPECT_GT(hero->subtitleLabel()->height(), 2 * QFontMetrics(Fonts::system(13)).height() - 2);
    EXPECT_EQ(hero->titleLabel()->font().pointSizeF(), 28);
    EXPECT_EQ(hero->titleLabel()->font().weight(), QFont::Bold);
    EXPECT_EQ(hero->subtitleLabel()->font().pointSizeF(), 13);
    EXPECT_EQ(hero->subtitleLabel()->textFormat(), Qt::PlainText);
    // 6 between the lines, 8 below.
    EXPECT_EQ(hero->subtitleLabel()->y() - hero->titleLabel()->geometry().bottom() - 1, 6);
    EXPECT_EQ(hero->height() - hero->subtitleLabel()->geometry().bottom() - 1, 8);
}

TEST_F(SharedWidgets, LabelsRecolourWithTheTheme)
{
    ThemedLabel ink(QStringLiteral("a"), Fonts::system(13));
    // The last argument picks the palette colour; without it the label uses ink.
    ThemedLabel secondary(QStringLiteral("b"), Fonts::system(13), &ThemedLabel::secondaryInk);
    // Starts with a theme other than the fixture's, so the first row is already a real change for
    // labels built under Clear by day.
    for (const auto &[theme, day] : {std::pair{WeatherTheme::Autumn, true},
                                     {WeatherTheme::Storm, false},
                                     {WeatherTheme::Clear, true}}) {
        ThemeContext::shared().set(theme, day);
        const auto palette = KelvoThemePalette::palette(theme, day);
        EXPECT_EQ(ink.palette().color(QPalette::WindowText), palette.ink);
        EXPECT_EQ(secondary.palette().color(QPalette::WindowText), palette.secondaryInk);
    }
}

TEST_F(SharedWidgets, GrabsInThreeThemes)
{
    for (const ThemeCase &c : kGrabThemes) {
        ThemeContext::shared().set(c.theme, c.day);
        test::Showcase stage(QSize(720, 560));
        stage.column->addWidget(
            new SectionHero(QStringLiteral("Settings"),
                            QStringLiteral("Kelvo engine, safety, themes, and access.")));
        auto *card = new KelvoGlassCard(16);
        // The card takes a single content widget, so the two labels share a plain one. Its margins
        // are zero because the card already pads by 16.
        auto *cardBody = new QWidget;
        auto *cardColumn = new QVBoxLayout(cardBody);
        cardColumn->setContentsMargins(0, 0, 0, 0);
        cardColumn->setSpacing(6);
        cardColumn->addWidget(new ThemedLabel(QStringLiteral("Reclaimable caches"),
                                              Fonts::system(13, QFont::DemiBold)));
        cardColumn->addWidget(new ThemedLabel(QStringLiteral("Browser, developer and app caches "
                                                             "that rebuild themselves."),
                                              Fonts::system(12), &ThemedLabel::secondaryInk));
        card->setContent(cardBody);
        stage.column->addWidget(card);
        stage.column->addWidget(new InlineProgressBanner(QStringLiteral("Scanning caches…"), 0.42));
        // Without a fraction this banner shows its spinner, so each image has both forms.
        stage.column->addWidget(
            new InlineProgressBanner(QStringLiteral("Preparing preview…"), std::nullopt));
        auto *buttons = new QHBoxLayout;
        buttons->setSpacing(12);
        buttons->addWidget(new PrimaryKelvoButton(QStringLiteral("Preview clean-up"),
                                                  QStringLiteral("sparkles"), true, {}));
        buttons->addWidget(new PrimaryKelvoButton(QStringLiteral("Clean"), QString(), false, {}));
        buttons->addStretch();
        stage.column->addLayout(buttons);
        stage.column->addStretch();
        stage.show();
        // Lets the layouts settle before the grab.
        QCoreApplication::processEvents();
        EXPECT_TRUE(test::saveGrab(stage, QStringLiteral("shared-%1").arg(c.name)));
    }
}
