/*
 * Checks the treemap's layout, tile content, shades and texts through static functions on plain
 * values, then shows one widget to test hit testing, hover, taps and painted borders. The layout
 * cases sit in a table that a single parameterised test runs. In the widget test the order of
 * steps matters: the pointer is left on one tile and the other is selected before the picture is
 * taken, so one image shows both borders.
 */
#include "features/disk/DiskTreemap.h"

#include "design/Grab.h"
#include "features/disk/DiskEntries.h"
#include "support/TestEnvironment.h"

#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

using namespace kelvo;
using namespace kelvo::test;

namespace {

using Tile = DiskTreemap::Tile;

struct LayoutCase
{
    const char *name;
    QList<qint64> sizes;
    QSizeF area;
    QList<QRectF> frames; // in the order of the entries
};

// gtest finds this overload by argument-dependent lookup and shows the case's name in failure
// messages.
void PrintTo(const LayoutCase &c, std::ostream *os)
{
    *os << c.name;
}

class DiskTreemapLayout : public ::testing::TestWithParam<LayoutCase>
{
};

TEST_P(DiskTreemapLayout, SplitsAlongTheLongerSideNearestTheHalf)
{
    const LayoutCase &c = GetParam();
    QList<AnalyzeEntry> entries;
    for (qsizetype i = 0; i < c.sizes.size(); ++i) {
        entries << entry(QStringLiteral("/e/%1").arg(i), c.sizes.at(i));
    }
    const QList<Tile> tiles = DiskTreemap::layout(entries, QRectF(QPointF(0, 0), c.area));
    // This stops the test on a count mismatch, before the loop indexes the expected frames with
    // the tiles' positions.
    ASSERT_EQ(tiles.size(), c.frames.size());
    for (qsizetype i = 0; i < tiles.size(); ++i) {
        EXPECT_EQ(tiles.at(i).index, i);
        EXPECT_EQ(tiles.at(i).frame, c.frames.at(i)) << i;
    }
}

// Worked example: 300 of a total of 400 on a side 400 points long puts the cut at 300, which is x
// = 300 in the wide area and y = 300 in the tall one. An area only 2 points high gives no tiles at
// all, however wide it is.
const LayoutCase kLayouts[] = {
    {"NoEntries", {}, {400, 200}, {}},
    {"OneEntryFillsTheArea", {5}, {400, 200}, {QRectF(0, 0, 400, 200)}},
    {"TwoPointsHighGetsNothing", {5, 3}, {400, 2}, {}},
    {"ThreeHundredAndOneHundred",
     {300, 100},
     {400, 200},
     {QRectF(0, 0, 300, 200), QRectF(300, 0, 100, 200)}},
    {"TallerThanWideCutsAcross",
     {300, 100},
     {200, 400},
     {QRectF(0, 0, 200, 300), QRectF(0, 300, 200, 100)}},
    // Weights of at least 1: zero sizes still get thin tiles.
    {"ZeroSizesStillGetTiles", {0, 0}, {100, 50}, {QRectF(0, 0, 50, 50), QRectF(50, 0, 50, 50)}},
    // A tie takes the entry: 2 + 2 is as near half of 8 as 2 alone is far from it.
    {"ATieTakesTheEntry",
     {2, 2, 2, 2},
     {80, 10},
     {QRectF(0, 0, 20, 10), QRectF(20, 0, 20, 10), QRectF(40, 0, 20, 10), QRectF(60, 0, 20, 10)}},
};

// gtest builds the test names from these, so each must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Table, DiskTreemapLayout, ::testing::ValuesIn(kLayouts),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(DiskTreemap, TileContentByTheRoomOfItsBox)
{
    EXPECT_FALSE(DiskTreemap::content({25, 30}).symbol);
    EXPECT_TRUE(DiskTreemap::content({60, 60}).symbol);
    EXPECT_FALSE(DiskTreemap::content({60, 60}).text);
    EXPECT_TRUE(DiskTreemap::content({100, 100}).symbol);
    EXPECT_TRUE(DiskTreemap::content({100, 100}).text);
    EXPECT_FALSE(DiskTreemap::content({73, 84}).text);
}

TEST(DiskTreemap, ShadesRepeatEveryFiveTiles)
{
    EXPECT_EQ(DiskTreemap::fill(5), DiskTreemap::fill(0));
    const QColor first = DiskTreemap::fill(0);
    // The tolerance leaves room for rounding to 8-bit channels, which is at most half of 1/255,
    // about 0.002.
    EXPECT_NEAR(first.redF(), 0.37, 0.005);
    EXPECT_NEAR(first.greenF(), 0.54, 0.005);
    EXPECT_NEAR(first.blueF(), 0.73, 0.005);
    EXPECT_NEAR(DiskTreemap::fill(3).blueF(), 0.64, 0.005);
}

TEST(DiskTreemap, TextsOfATile)
{
    AnalyzeEntry partial = entry("/h/Movies", 2'500'000'000, true);
    partial.scan_status = QStringLiteral("partial");
    // The sign marks the size of a partly scanned folder as a lower bound. Units are decimal:
    // 2'500'000'000 bytes read as 2.5 GB.
    EXPECT_EQ(DiskTreemap::sizeText(partial), "≥ 2.5 GB");
    EXPECT_EQ(DiskTreemap::tooltip(partial), "Movies · ≥ 2.5 GB");
    EXPECT_EQ(DiskTreemap::accessibleName(partial), "Movies, ≥ 2.5 GB");
    const AnalyzeEntry file = entry("/h/a.bin", 500);
    EXPECT_EQ(DiskTreemap::sizeText(file), "1 KB");
    // A folder and a file of equal size, and a selected one.
    EXPECT_EQ(DiskTreemap::symbolFor(entry("/h/f", 7, true), false), "folder.fill");
    EXPECT_EQ(DiskTreemap::symbolFor(entry("/h/g", 7, false), false), "doc.fill");
    EXPECT_EQ(DiskTreemap::symbolFor(entry("/h/g", 7, false), true), "checkmark.circle.fill");
    // A name that looks like markup is shown as written.
    const QString tip = DiskTreemap::plainTooltip(QStringLiteral("<b>x</b> & y"));
    // Qt tooltips render text that looks like HTML as rich text, so the name has to be escaped to
    // appear literally.
    EXPECT_TRUE(tip.contains("&lt;b&gt;x&lt;/b&gt; &amp; y")) << tip.toStdString();
}

// The widget: its tiles, hover, tap and the borders it paints.
TEST(DiskTreemap, PaintsBordersForTheSelectedAndTheHoveredTile)
{
    DiskTreemap map;
    map.resize(400, 200);
    // Sizes 300 and 100 split the 400-point width at x = 300, so the probe points at x = 10 and x
    // = 350 fall in different tiles.
    const QList<AnalyzeEntry> entries = {entry("/h/a", 300, true), entry("/h/b", 100)};
    map.setEntries(entries);
    QStringList tapped;
    map.setOnTap([&](const AnalyzeEntry &e) { tapped << e.path; });
    QList<std::optional<QString>> hovers;
    QObject::connect(&map, &DiskTreemap::hoverChanged,
                     [&](const std::optional<QString> &p) { hovers << p; });
    map.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&map));
    EXPECT_EQ(map.tileAt({10, 10}), 0);
    EXPECT_EQ(map.tileAt({350, 100}), 1);
    EXPECT_FALSE(map.tileAt({300, 100})); // the 2-point gap between tiles

    QTest::mouseMove(&map, {350, 100});
    EXPECT_EQ(map.hover(), "/h/b");
    QTest::mouseClick(&map, Qt::LeftButton, {}, {350, 100});
    EXPECT_EQ(tapped, QStringList{"/h/b"});

    map.setSelected({"/h/a"});
    const QImage image = map.grab().toImage();
    saveGrab(image, QStringLiteral("disk-treemap-borders"));
    // Selected: a 4-point white edge; hovered: 2 points at 75 %; plain fill inside both.
    const qreal dpr = image.devicePixelRatio();
    // Takes points and scales them, since the grabbed image is in device pixels: with a ratio of
    // 2, (150, 4.5) reads pixel (300, 9).
    const auto at = [&](qreal x, qreal y) { return image.pixelColor(int(x * dpr), int(y * dpr)); };
    EXPECT_EQ(at(150, 3).rgb(), QColor(Qt::white).rgb());
    // White at 4.5 shows that the 4-point edge starts a little inside the frame and not at y = 0;
    // at 6 the edge has ended.
    EXPECT_EQ(at(150, 4.5).rgb(), QColor(Qt::white).rgb());
    EXPECT_NE(at(150, 6).rgb(), QColor(Qt::white).rgb());
    // The hover edge is translucent, so it is compared by lightness with the tile's fill and not
    // with pure white.
    EXPECT_GT(at(350, 1.5).lightness(), DiskTreemap::fill(1).lightness());
    EXPECT_EQ(at(350, 6).rgb(), DiskTreemap::fill(1).rgb());
}

} // namespace
