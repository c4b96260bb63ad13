/*
 * Pins down the numbers behind the painted backdrop: positions, sizes, colours, opacities and the
 * order of shapes. The scene functions turn a palette, a weather, a time and a canvas size into a
 * list of shapes, each with a role, a path and a paint. The tests pick shapes out by role and
 * compare path elements, gradient stops and transforms with fixed values or with the formula
 * written out again. Only the last test paints the lists, in the order sky, still scene, weather
 * layer. Most tests use a 1000 by 700 canvas, where y grows downwards.
 */
#include "design/AtmosphereGeometry.h"

#include "Grab.h"

#include <QPainter>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <cmath>

using namespace kelvo;
using namespace kelvo::atmosphere;

namespace {

// The loops below run over this list, so a theme missing here would go unchecked by them.
constexpr WeatherTheme kAll[] = {WeatherTheme::Clear,  WeatherTheme::Cloudy, WeatherTheme::Rain,
                                 WeatherTheme::Winter, WeatherTheme::Autumn, WeatherTheme::Storm};

// Keeps the scene's order, so a position in the result still tells which shape is drawn first.
QList<Shape> only(const Scene &scene, Role role)
{
    QList<Shape> out;
    for (const Shape &s : scene)
        if (s.role == role)
            out.append(s);
    return out;
}

QPointF element(const QPainterPath &path, int i)
{
    const QPainterPath::Element e = path.elementAt(i);
    return {e.x, e.y};
}

// The opacity a stop ends up with.
qreal alphaOf(const Paint &p, int stop)
{
    // The tolerance of 0.002 used for opacities below is about half of one step in 255, so a value
    // off by a whole 8-bit step fails.
    return p.stops.at(stop).color.alphaF();
}

// These two themes share three things in the still scene: stars by night, a sun disc by day and
// the stronger glow.
bool starry(WeatherTheme w)
{
    return w == WeatherTheme::Clear || w == WeatherTheme::Autumn;
}

// Width and height differ, so a formula that mixes up the axes gives a wrong number. The shorter
// side is 700.
const QSizeF kSize(1000, 700);

} // namespace

TEST(AtmosphereGeometry, EmptyCanvasDrawsNothing)
{
    for (WeatherTheme w : kAll) {
        const auto palette = KelvoThemePalette::palette(w, false);
        // Zero width, zero height and negative sizes must each give an empty list, at time zero as
        // well as at a time of today's magnitude.
        for (QSizeF size : {QSizeF(0, 500), QSizeF(500, 0), QSizeF(-3, -3)}) {
            EXPECT_TRUE(sky(palette, size).isEmpty());
            EXPECT_TRUE(stillScene(palette, w, false, size).isEmpty());
            EXPECT_TRUE(stillScene(palette, w, true, size).isEmpty());
            EXPECT_TRUE(weatherLayer(palette, w, 0, size).isEmpty());
            EXPECT_TRUE(weatherLayer(palette, w, 7.8e8, size).isEmpty());
        }
    }
}

TEST(AtmosphereGeometry, SkyRunsTopBottomTop)
{
    const auto palette = KelvoThemePalette::palette(WeatherTheme::Autumn, true);
    const Scene s = sky(palette, kSize);
    ASSERT_EQ(s.size(), 1);
    const Paint &p = s[0].paint;
    EXPECT_EQ(p.from, QPointF(0, 0));
    EXPECT_EQ(p.to, QPointF(0, 700));
    ASSERT_EQ(p.stops.size(), 3);
    EXPECT_EQ(p.stops[0].color, palette.skyTop);
    // The bottom colour sits halfway down and the top colour returns at the lower edge, so the
    // gradient is a mirror image around y = 350.
    EXPECT_DOUBLE_EQ(p.stops[1].at, 0.5);
    EXPECT_EQ(p.stops[1].color, palette.skyBottom);
    EXPECT_EQ(p.stops[2].color, palette.skyTop);
}

TEST(AtmosphereGeometry, StarsOnlyOnClearOrAutumnNights)
{
    const double W = kSize.width(), H = kSize.height();
    for (WeatherTheme w : kAll) {
        for (bool day : {true, false}) {
            const auto palette = KelvoThemePalette::palette(w, day);
            const auto stars = only(stillScene(palette, w, day, kSize), Role::Star);
            if (day || !starry(w)) {
                EXPECT_TRUE(stars.isEmpty());
                continue;
            }
            ASSERT_EQ(stars.size(), 105);
            // Stars are numbered from 1. x and y are the top left corner of the star's box as
            // fractions of the canvas, while d is a diameter in pixels that does not grow with it.
            // Star 1 sits at about (942.8, 12.2). The diameters repeat every four stars, so star
            // 105 (105 mod 4 = 1) is as wide as star 1.
            const struct
            {
                int n;
                double x, y, d;
            } rows[] = {{1, 0.9428, 0.0174, 1.03},
                        {2, 0.8857, 0.0696, 1.41},
                        {3, 0.8285, 0.1567, 1.79},
                        {4, 0.7713, 0.2785, 0.65},
                        {105, 0.997, 0.3923, 1.03}};
            for (const auto &r : rows) {
                const QRectF box = stars[r.n - 1].path.boundingRect();
                EXPECT_NEAR(box.x(), r.x * W, 0.0001 * W) << r.n;
                EXPECT_NEAR(box.y(), r.y * H, 0.0001 * H) << r.n;
                EXPECT_NEAR(box.width(), r.d, 1e-9) << r.n;
                EXPECT_NEAR(box.height(), r.d, 1e-9) << r.n;
            }
            for (const Shape &star : stars) {
                // Stars keep to the upper 42 percent of the sky, here y = 294 or less.
                EXPECT_LE(star.path.boundingRect().top(), 0.42 * H);
                EXPECT_NEAR(star.paint.color.alphaF(), 0.56, 0.002);
                EXPECT_EQ(star.paint.color.rgb(), QColor(Qt::white).rgb());
            }
        }
    }
}

TEST(AtmosphereGeometry, GlowAndSunDiscFollowWeatherAndDay)
{
    const double W = kSize.width(), H = kSize.height();
    // The disc radius follows the shorter side: 0.045 * 700 = 31.5. That makes the disc 63 wide
    // and the glow radius 220.5, both centred on (810, 164.5).
    const double r = 0.045 * std::min(W, H);
    for (WeatherTheme w : kAll) {
        for (bool day : {true, false}) {
            const auto palette = KelvoThemePalette::palette(w, day);
            const Scene scene = stillScene(palette, w, day, kSize);
            const auto glow = only(scene, Role::Glow);
            ASSERT_EQ(glow.size(), 1);
            const Paint &g = glow[0].paint;
            // The glow fills the whole canvas; its radial gradient alone gives it a round shape,
            // running out to an opacity of 0.
            EXPECT_EQ(glow[0].path.boundingRect(), QRectF(0, 0, W, H));
            EXPECT_EQ(g.kind, Paint::Kind::Radial);
            EXPECT_NEAR(g.center.x(), 0.81 * W, 1e-9);
            EXPECT_NEAR(g.center.y(), 0.235 * H, 1e-9);
            EXPECT_NEAR(g.radius, 7 * r, 1e-9);
            EXPECT_NEAR(alphaOf(g, 0), starry(w) ? 0.85 : 0.25, 0.002);
            EXPECT_EQ(alphaOf(g, 1), 0);
            // Warm light by day and bluish light by night, whatever the weather.
            const QColor expected =
                day ? QColor::fromRgbF(1.0, 0.93, 0.76) : QColor::fromRgbF(0.79, 0.89, 1.0);
            EXPECT_EQ(g.stops[0].color.rgb(), expected.rgb());

            const auto disc = only(scene, Role::SunDisc);
            // A night scene has the glow but no disc, and so has a day in the other four themes.
            if (day && starry(w)) {
                ASSERT_EQ(disc.size(), 1);
                const QRectF box = disc[0].path.boundingRect();
                EXPECT_NEAR(box.width(), 2 * r, 1e-9);
                EXPECT_NEAR(box.center().x(), 0.81 * W, 1e-9);
                EXPECT_NEAR(box.center().y(), 0.235 * H, 1e-9);
                EXPECT_NEAR(disc[0].paint.color.alphaF(), 0.92, 0.002);
            } else {
                EXPECT_TRUE(disc.isEmpty());
            }
        }
    }
}

TEST(AtmosphereGeometry, LayersComeInTheirDrawingOrder)
{
    const auto palette = KelvoThemePalette::palette(WeatherTheme::Clear, false);
    const Scene scene = stillScene(palette, WeatherTheme::Clear, false, kSize);
    QList<Role> order;
    // Neighbouring shapes of one role count as a single entry, except ridges, which are listed one
    // by one. Without that exception the three ridges in a row would shrink to one and their
    // number would go unchecked.
    for (const Shape &s : scene)
        if (order.isEmpty() || order.last() != s.role || s.role == Role::Ridge)
            order.append(s.role);
    // Back to front: the farthest ridge lies behind the summits, three more come between haze and
    // lake, and the nearest is drawn over the water, with the pines on top.
    const QList<Role> expected = {Role::Star, Role::Glow,    Role::Ridge, Role::Summit,
                                  Role::Haze, Role::Ridge,   Role::Ridge, Role::Ridge,
                                  Role::Lake, Role::Ripples, Role::Ridge, Role::Pines};
    EXPECT_EQ(order, expected);
    // The list above shows the summits as one entry, so their number is checked here.
    EXPECT_EQ(only(scene, Role::Summit).size(), 18);
}

TEST(AtmosphereGeometry, RidgesFollowTheirFormula)
{
    // The result is a fraction of the canvas height counted from the top, so a larger value means
    // a lower ridge. The nearest ridge reaches 1.033 in the middle, which is below the lower edge
    // of the canvas.
    EXPECT_NEAR(ridgeHeight(0, 0), 0.399, 0.0005);
    EXPECT_NEAR(ridgeHeight(0, 0.5), 0.438, 0.0005);
    EXPECT_NEAR(ridgeHeight(0, 1), 0.474, 0.0005);
    EXPECT_NEAR(ridgeHeight(4, 0), 0.769, 0.0005);
    EXPECT_NEAR(ridgeHeight(4, 0.5), 1.033, 0.0005);
    EXPECT_NEAR(ridgeHeight(4, 1), 0.657, 0.0005);

    const double W = kSize.width(), H = kSize.height();
    const auto palette = KelvoThemePalette::palette(WeatherTheme::Cloudy, true);
    const auto ridges = only(stillScene(palette, WeatherTheme::Cloudy, true, kSize), Role::Ridge);
    ASSERT_EQ(ridges.size(), 5);
    // Nearer ridges are denser: 0.31 + 0.16 * d.
    const double opacities[] = {0.31, 0.47, 0.63, 0.79, 0.95};
    for (int d = 0; d < 5; ++d) {
        const Shape &r = ridges[d];
        EXPECT_EQ(r.index, d);
        // (0, H), 241 points, (W, H), and the closing line.
        ASSERT_EQ(r.path.elementCount(), 244);
        EXPECT_EQ(element(r.path, 0), QPointF(0, H));
        // Element 0 is the lower left corner, so element 121 is point 120 of 0 to 240, and 120 /
        // 240 = 0.5.
        EXPECT_NEAR(element(r.path, 121).y(), ridgeHeight(d, 0.5) * H, 1e-9);
        EXPECT_NEAR(element(r.path, 121).x(), 0.5 * W, 1e-9);
        EXPECT_EQ(element(r.path, 242), QPointF(W, H));
        // The gradient moves down with the ridge. It runs from y = 210 to 476 for ridge 0 and from
        // 490 to 756 for ridge 4, so the last one ends below the canvas.
        EXPECT_NEAR(r.paint.from.y(), (0.30 + 0.1 * d) * H, 1e-9);
        EXPECT_NEAR(r.paint.to.y(), (0.68 + 0.1 * d) * H, 1e-9);
        EXPECT_NEAR(alphaOf(r.paint, 0), opacities[d], 0.002);
        // The lower stop keeps 32 percent of the upper opacity: 0.95 becomes 0.304 on the nearest
        // ridge.
        EXPECT_NEAR(alphaOf(r.paint, 1), 0.32 * opacities[d], 0.002);
        EXPECT_EQ(r.paint.stops[0].color.rgb(), palette.mound.rgb());
    }
}

TEST(AtmosphereGeometry, SummitsCapsAndShadows)
{
    const double W = kSize.width(), H = kSize.height();
    for (WeatherTheme w : kAll) {
        for (bool day : {true, false}) {
            const auto palette = KelvoThemePalette::palette(w, day);
            const auto summits = only(stillScene(palette, w, day, kSize), Role::Summit);
            ASSERT_EQ(summits.size(), 18);
            // By night the caps take the lower sky colour instead of white.
            const QColor cap = day ? QColor(Qt::white) : palette.skyBottom;
            // Corner counts of the six pieces that make up one summit. Closing the outline adds
            // one more element to each.
            const int points[] = {16, 13, 7, 7, 18, 6};
            for (int i = 0; i < 18; ++i) {
                const Shape &s = summits[i];
                const int k = i % 6;
                // Three summits of six pieces: the tens give the summit and the units the piece.
                // Shape 14 has 14 / 6 = 2 and 14 mod 6 = 2, so its index is 22.
                EXPECT_EQ(s.index, (i / 6) * 10 + k);
                EXPECT_EQ(s.path.elementCount(), points[k] + 1);
                // Every piece uses the same gradient span, y = 168 to 434, whatever its own
                // height. Neighbouring pieces therefore fade in step towards the lower sky colour.
                EXPECT_NEAR(s.paint.from.y(), 0.24 * H, 1e-9);
                EXPECT_NEAR(s.paint.to.y(), 0.62 * H, 1e-9);
                EXPECT_EQ(s.paint.stops[1].color.rgb(), palette.skyBottom.rgb());
                EXPECT_NEAR(alphaOf(s.paint, 1), 0.45, 0.002);
            }
            // Right face and snow cap in the cap colour; the snow is full only in winter.
            EXPECT_EQ(summits[1].paint.stops[0].color.rgb(), cap.rgb());
            EXPECT_NEAR(alphaOf(summits[1].paint, 0), 0.53, 0.002);
            EXPECT_EQ(summits[4].paint.stops[0].color.rgb(), cap.rgb());
            EXPECT_NEAR(alphaOf(summits[4].paint, 0), w == WeatherTheme::Winter ? 1.0 : 0.88,
                        0.002);
            EXPECT_NEAR(alphaOf(summits[0].paint, 0), 0.92, 0.002);
            EXPECT_NEAR(alphaOf(summits[5].paint, 0), 0.45, 0.002);
            // The tallest summit, last and in front: apex (0.495 W, 0.215 H), left foot at
            // (0.495 - 0.32) W, 0.215 + 0.47 H.
            const Shape &front = summits[12];
            // Shape 12 is piece 0 of the third summit, 2 * 6 + 0. On this canvas its apex is (495,
            // 150.5) and its left foot (175, 479.5).
            EXPECT_NEAR(element(front.path, 8).x(), 0.495 * W, 1e-9);
            EXPECT_NEAR(element(front.path, 8).y(), 0.215 * H, 1e-9);
            EXPECT_NEAR(element(front.path, 0).x(), 0.175 * W, 1e-9);
            EXPECT_NEAR(element(front.path, 0).y(), 0.685 * H, 1e-9);
        }
    }
}

TEST(AtmosphereGeometry, HazeAndLakeWithRipples)
{
    const double W = kSize.width(), H = kSize.height();
    const auto palette = KelvoThemePalette::palette(WeatherTheme::Rain, true);
    const Scene scene = stillScene(palette, WeatherTheme::Rain, true, kSize);
    const auto haze = only(scene, Role::Haze);
    ASSERT_EQ(haze.size(), 1);
    // The band runs from y = 336 to 504. The lake begins at 486.5 and is drawn later, so the two
    // overlap by 17.5 pixels and no gap opens between them.
    EXPECT_EQ(haze[0].path.boundingRect(), QRectF(0, 0.48 * H, W, 0.24 * H));
    EXPECT_EQ(alphaOf(haze[0].paint, 0), 0);
    EXPECT_EQ(alphaOf(haze[0].paint, 1), 1);

    const double top = 0.695 * H;
    const auto lake = only(scene, Role::Lake);
    ASSERT_EQ(lake.size(), 1);
    EXPECT_EQ(lake[0].path.boundingRect(), QRectF(0, top, W, H - top));
    ASSERT_EQ(lake[0].paint.stops.size(), 3);
    EXPECT_EQ(lake[0].paint.stops[0].color, palette.skyBottom);
    EXPECT_EQ(lake[0].paint.stops[1].color, palette.skyTop);
    EXPECT_EQ(lake[0].paint.stops[2].color, palette.mound);

    const auto ripples = only(scene, Role::Ripples);
    ASSERT_EQ(ripples.size(), 1);
    const Shape &r = ripples[0];
    EXPECT_TRUE(r.stroke);
    EXPECT_DOUBLE_EQ(r.lineWidth, 0.8);
    EXPECT_NEAR(r.paint.color.alphaF(), 0.19, 0.002);
    // 105 separate lines in one path, each a start and an end element, so ripple n uses elements
    // 2n and 2n + 1.
    ASSERT_EQ(r.path.elementCount(), 210);
    // Ripples count from 0. x is a fraction of the width, y a fraction of the lake's depth of
    // 213.5, and the length is in pixels. Ripple 1 lies at y = 486.5 + 0.3592 * 213.5, about
    // 563.2, and runs from x = 71.2 to 78.2.
    const struct
    {
        int n;
        double x, y, length;
    } rows[] = {{0, 0, 0, 4}, {1, 0.0712, 0.3592, 7}, {2, 0.2849, 0.7184, 10}};
    for (const auto &row : rows) {
        const QPointF a = element(r.path, 2 * row.n), b = element(r.path, 2 * row.n + 1);
        EXPECT_NEAR(a.x(), row.x * W, 0.0001 * W);
        EXPECT_NEAR(a.y(), top + row.y * (H - top), 0.0001 * H);
        EXPECT_NEAR(b.x() - a.x(), row.length, 1e-9);
        EXPECT_EQ(b.y(), a.y());
    }
}

TEST(AtmosphereGeometry, PinesScaleWithTheCanvasHeight)
{
    const auto palette = KelvoThemePalette::palette(WeatherTheme::Winter, true);
    // Heights in pixels of the first four pines at full scale.
    const double firstHeights[] = {10, 27, 16, 39};
    // The rows fit a scale of height / 600 that stops at 1: half size on a canvas of 300, full
    // size at 600, and no further growth at 900.
    for (const auto &[height, scale] : {std::pair{300.0, 0.5}, {600.0, 1.0}, {900.0, 1.0}}) {
        const QSizeF size(800, height);
        const auto pines = only(stillScene(palette, WeatherTheme::Winter, true, size), Role::Pines);
        ASSERT_EQ(pines.size(), 1);
        const QPainterPath &p = pines[0].path;
        // The tiers of a tree overlap. With the odd-even rule the overlaps would be left as holes.
        EXPECT_EQ(p.fillRule(), Qt::WindingFill);
        // 161 trees of three tiers, each tier a triangle of three corners and a closing line: 1932
        // elements.
        ASSERT_EQ(p.elementCount(), 161 * 3 * 4);
        EXPECT_NEAR(pines[0].paint.color.alphaF(), 0.72, 0.002);
        for (int j = 1; j <= 4; ++j) {
            // The trees stand 1/160 of the width apart from edge to edge, 5 pixels here.
            const double t = (j - 1) / 160.0;
            // The foot is 3 pixels below the nearest ridge line, so no gap shows between tree and
            // ground.
            const double base = ridgeHeight(4, t) * height + 3;
            const double h = firstHeights[j - 1] * scale;
            // Twelve elements per tree and four per tier, in the order apex, left corner, right
            // corner, closing line. Tier 2 therefore starts at offset 8 and has its left corner at
            // 9.
            const int first = (j - 1) * 12;
            // Tier 0 apex and its right base corner; tier 2 apex.
            EXPECT_NEAR(element(p, first).x(), t * 800, 1e-9);
            EXPECT_NEAR(element(p, first).y(), base - h, 1e-9);
            EXPECT_NEAR(element(p, first + 2).x(), t * 800 + 0.105 * h, 1e-9);
            EXPECT_NEAR(element(p, first + 2).y(), base - h + 0.52 * h, 1e-9);
            // Tier 2 begins at 0.48 of the tree's height while tier 0 reaches down to 0.52, which
            // is the overlap the fill rule has to deal with. For a height of 10 the two lie 4.8
            // and 5.2 below the top.
            EXPECT_NEAR(element(p, first + 8).y(), base - h + 0.48 * h, 1e-9);
            EXPECT_NEAR(element(p, first + 9).x(), t * 800 - 0.195 * h, 1e-9);
        }
    }
}

TEST(AtmosphereGeometry, WeatherLayerCountsAndColours)
{
    const struct
    {
        WeatherTheme weather;
        Role role;
        int count;
        double opacity;
    } rows[] = {
        {WeatherTheme::Clear, Role::Cloud, 9, 0.13},
        {WeatherTheme::Cloudy, Role::Cloud, 9, 0.24},
        {WeatherTheme::Storm, Role::Cloud, 9, 0.24},
        {WeatherTheme::Rain, Role::Raindrop, 105, 0.28},
        {WeatherTheme::Winter, Role::Snowflake, 105, 0.82},
        {WeatherTheme::Autumn, Role::Leaf, 22, 0.74},
    };
    for (const auto &row : rows) {
        const auto palette = KelvoThemePalette::palette(row.weather, true);
        const Scene scene = weatherLayer(palette, row.weather, 12345.6, kSize);
        const auto shapes = only(scene, row.role);
        EXPECT_EQ(shapes.size(), row.count);
        const Shape &s = shapes.first();
        // Clouds are painted with a gradient and carry their colour in its first stop; the other
        // particles have a flat colour.
        const QColor colour = s.role == Role::Cloud ? s.paint.stops[0].color : s.paint.color;
        EXPECT_NEAR(colour.alphaF(), row.opacity, 0.002);
        if (row.weather == WeatherTheme::Storm) {
            // Storm clouds take the dark mound colour of the palette, where the clouds of the
            // other themes are white.
            EXPECT_EQ(colour.rgb(), palette.mound.rgb());
            const auto streaks = only(scene, Role::StormStreaks);
            ASSERT_EQ(streaks.size(), 1);
            EXPECT_EQ(streaks[0].path.elementCount(), 200);
            EXPECT_NEAR(streaks[0].paint.color.alphaF(), 0.24, 0.002);
            EXPECT_DOUBLE_EQ(streaks[0].lineWidth, 0.9);
            // Nine clouds and one path that holds all the streaks.
            EXPECT_EQ(scene.size(), 10);
        } else if (row.weather == WeatherTheme::Autumn) {
            EXPECT_EQ(colour.rgb(), QColor(255, 149, 0).rgb());
        } else {
            EXPECT_EQ(colour.rgb(), QColor(Qt::white).rgb());
            EXPECT_EQ(scene.size(), row.count);
        }
    }
}

TEST(AtmosphereGeometry, ReducedMotionFrameIsTimeZero)
{
    const double W = kSize.width(), H = kSize.height();
    const auto palette = KelvoThemePalette::palette(WeatherTheme::Rain, false);
    // With motion reduced the date does not matter, so the present moment will do as input.
    EXPECT_EQ(weatherTime(QDateTime::currentDateTimeUtc(), true), 0);
    const auto drops = only(weatherLayer(palette, WeatherTheme::Rain, 0, kSize), Role::Raindrop);
    ASSERT_EQ(drops.size(), 105);
    const QPointF start = element(drops[0].path, 0);
    // At time zero only the drop's own offset counts: 148.67 - 30 = 118.67 across and 151.7 - 10 =
    // 141.7 down. The wrap range is larger than the canvas by 30 pixels at each side and 10 at top
    // and bottom, so a drop jumps back while out of sight.
    EXPECT_NEAR(start.x(), std::fmod(148.67, 60 + W) - 30, 1e-9);
    EXPECT_NEAR(start.y(), std::fmod(151.7, 20 + H) - 10, 1e-9);
    // The second point is higher and slightly to the left, so the streak trails above the falling
    // drop.
    EXPECT_EQ(element(drops[0].path, 1), start + QPointF(-1, -9));
    EXPECT_DOUBLE_EQ(drops[0].lineWidth, 0.8);
}

TEST(AtmosphereGeometry, ParticlesFallAtTheirSpeedFactor)
{
    // A tall canvas, so one second of fall never wraps around.
    const QSizeF size(500, 100000);
    const auto palette = KelvoThemePalette::palette(WeatherTheme::Rain, true);
    const double t = 1000;
    const auto now = only(weatherLayer(palette, WeatherTheme::Rain, t, size), Role::Raindrop);
    const auto later = only(weatherLayer(palette, WeatherTheme::Rain, t + 1, size), Role::Raindrop);
    // Drops are numbered from 1. A positive result is a fall, because y grows downwards.
    const auto fall = [&](int i) {
        return element(later[i - 1].path, 0).y() - element(now[i - 1].path, 0).y();
    };
    // Index 7 is the slowest (7 mod 7 = 0), index 6 the fastest.
    EXPECT_NEAR(fall(7), 0.6 * 175, 1e-6);
    // The factor is (i mod 7) / 7 + 0.6 at 175 pixels a second, so drop 6 falls 255 pixels in this
    // second and drop 7 falls 105.
    EXPECT_NEAR(fall(6), (6.0 / 7 + 0.6) * 175, 1e-6);
}

TEST(AtmosphereGeometry, SnowflakeSizesCycle)
{
    const auto palette = KelvoThemePalette::palette(WeatherTheme::Winter, true);
    const auto flakes =
        only(weatherLayer(palette, WeatherTheme::Winter, 0, kSize), Role::Snowflake);
    // The sides fit 1.4 + 0.7 * (i mod 4). Counting starts at 1, so the smallest flake comes
    // fourth and not first.
    const double sides[] = {2.1, 2.8, 3.5, 1.4};
    // Eight flakes cover the cycle twice, which shows that it repeats.
    for (int i = 1; i <= 8; ++i)
        EXPECT_NEAR(flakes[i - 1].path.boundingRect().width(), sides[(i - 1) % 4], 1e-9) << i;
}

TEST(AtmosphereGeometry, CloudPuffsDriftAndWrap)
{
    const double W = kSize.width(), H = kSize.height();
    const auto palette = KelvoThemePalette::palette(WeatherTheme::Cloudy, true);
    // A time of today's magnitude: hundreds of millions of seconds.
    const double t = 7.9e8 + 0.5;
    const auto now = only(weatherLayer(palette, WeatherTheme::Cloudy, t, kSize), Role::Cloud);
    const auto later = only(weatherLayer(palette, WeatherTheme::Cloudy, t + 1, kSize), Role::Cloud);
    for (int i = 0; i <= 8; ++i) {
        const Shape &puff = now[i];
        // Each puff has the same path around the origin; the transform alone places and flattens
        // it.
        const double x = puff.transform.dx();
        // The range is wider than the canvas by half a puff on each side, so a puff wraps only
        // when it is wholly outside.
        EXPECT_GE(x, -230);
        EXPECT_LT(x, W + 230);
        // Speed i / 3 + 2 pixels a second plus a start offset of 289 * i, wrapped at 1460. For
        // puff 3 that is 3 * 790000000.5 + 867 = 2370000868.5, which leaves 388.5, so x = 158.5.
        EXPECT_NEAR(x, std::fmod((i / 3.0 + 2) * t + 289 * i, 460 + W) - 230, 1e-6);
        // The sine spreads the puffs between 0.11 and 0.35 of the height, y = 77 to 245, and does
        // not depend on time.
        EXPECT_NEAR(puff.transform.dy(), (0.11 + 0.24 * std::abs(std::sin(5.0 * i))) * H, 1e-9);
        // Only the vertical axis is squeezed, and less so for later puffs: a radius of 220 becomes
        // 24.2 for puff 0 and about 45.3 for puff 8.
        EXPECT_NEAR(puff.transform.m22(), 0.11 + 0.012 * i, 1e-12);
        EXPECT_EQ(puff.transform.m11(), 1);
        EXPECT_EQ(puff.paint.radius, 220);
        EXPECT_EQ(puff.path.boundingRect(), QRectF(-230, -230, 460, 460));
        // A puff that wraps in this second moves back by nearly 1460, so its difference is
        // negative and its speed cannot be read from it.
        const double moved = later[i].transform.dx() - x;
        if (moved > 0) { // not wrapped this second
            EXPECT_NEAR(moved, 2 + i / 3.0, 1e-5);
        }
    }
}

TEST(AtmosphereGeometry, TimeIsSecondsSinceTheReferenceDate)
{
    // Given in UTC, so the time zone of the machine does not shift the count.
    const QDateTime reference(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc());
    EXPECT_EQ(weatherTime(reference, false), 0);
    EXPECT_EQ(weatherTime(reference.addSecs(90), false), 90);
    EXPECT_EQ(weatherTime(reference.addSecs(90), true), 0);
}

TEST(AtmosphereGeometry, FrameIntervalByGateAndWeather)
{
    for (WeatherTheme w : kAll) {
        EXPECT_EQ(minimumFrameInterval(w, true), 0.25);
        // The two calm themes get 1/8 s and the rest 1/18 s, the 125 and 56 ms that the widget
        // reports. Conserving power overrides both with 1/4 s.
        const bool light = w == WeatherTheme::Clear || w == WeatherTheme::Cloudy;
        EXPECT_DOUBLE_EQ(minimumFrameInterval(w, false), light ? 0.125 : 1.0 / 18);
    }
}

TEST(AtmosphereGeometry, PaintsEveryThemeByDayAndNight)
{
    const QSize size(960, 640);
    for (WeatherTheme w : kAll) {
        for (bool day : {true, false}) {
            const auto palette = KelvoThemePalette::palette(w, day);
            QImage image(size, QImage::Format_ARGB32_Premultiplied);
            // Starts out transparent, so a pixel that no layer reaches would fail the opacity
            // checks below.
            image.fill(Qt::transparent);
            QPainter p(&image);
            paint(p, sky(palette, size));
            paint(p, stillScene(palette, w, day, size));
            paint(p, weatherLayer(palette, w, 7.9e8, size));
            // Painting has to be finished before the pixels are read and the image is saved.
            p.end();
            // Opaque everywhere: the sky covers the whole canvas.
            EXPECT_EQ(qAlpha(image.pixel(5, 5)), 255);
            // Close to the corner opposite the first sample, so a sky that stops short in either
            // direction would be noticed.
            EXPECT_EQ(qAlpha(image.pixel(955, 635)), 255);
            EXPECT_TRUE(test::saveGrab(
                image, QStringLiteral("backdrop-%1-%2")
                           .arg(WeatherThemes::rawValue(w),
                                day ? QStringLiteral("day") : QStringLiteral("night"))));
        }
    }
}
