/*
 * Checks the geometry of small graphs without comparing pixels. Most tests ask for the list of
 * shapes a style would paint, pick some out by role and compare their paths with positions worked
 * out by hand. Those positions rest on one layout: a margin of 2 points around the plot, samples
 * spread evenly between the side margins, and the peak at the top margin. Scales and tooltips are
 * checked directly, and the last test paints the styles into images for a person to look at.
 */
#include "design/MetricSparkline.h"

#include "Grab.h"
#include "design/ThemeContext.h"

#include <QLineF>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace kelvo;

namespace {

using Role = MetricSparkline::Shape::Role;
using Series = MetricSparkline::Series;

const QColor kAccent(40, 200, 120);
const QColor kPrimary(Qt::white);
// Inside the 2 point margins x runs from 2 to 146 and y from 22 at zero up to 2 at the peak. Many
// expected numbers below depend on this size.
const QSizeF kSize(148, 24);
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

MetricSparkline::Drawing draw(MetricGraphStyle style, const Series &samples, bool percentage,
                              QSizeF size = kSize)
{
    return MetricSparkline::shapes(style, kAccent, samples, percentage, size, kPrimary);
}

// Keeps the shapes in drawing order, so an index into the result follows the order they are
// painted in.
QList<MetricSparkline::Shape> only(const MetricSparkline::Drawing &drawing, Role role)
{
    QList<MetricSparkline::Shape> out;
    for (const auto &s : drawing)
        if (s.role == role)
            out.append(s);
    return out;
}

// A curve takes three elements of a path, its two controls and its end, so i counts elements and
// not samples.
QPointF element(const QPainterPath &path, int i)
{
    const QPainterPath::Element e = path.elementAt(i);
    return {e.x, e.y};
}

// The plotted y of v for kSize and a plot scale.
qreal yOf(double v, double plot)
{
    // With the height of 24, zero lands on 22 and v equal to plot on 2; 0.5 on a scale of 1 gives
    // 22 - 0.5 * 20 = 12. Negative readings rest on the zero line.
    return (kSize.height() - 2) - std::max(v, 0.0) * (kSize.height() - 4) / plot;
}

// The styles expected to mark a lone sample with a start dot.
bool isLineStyle(MetricGraphStyle s)
{
    using S = MetricGraphStyle;
    return s == S::Line || s == S::Area || s == S::Wave || s == S::Steps || s == S::Dual;
}

TEST(MetricSparkline, DrawsNothingWithoutRoomOrACurrentReading)
{
    struct Case
    {
        const char *what;
        QSizeF size;
        Series samples;
    };
    // The limit of 4 is what the two margins take up, leaving no plot. The last sample decides
    // alone: valid readings before it do not make up for a missing or non-finite one.
    const Case cases[] = {
        {"width 4", {4, 24}, {1, 2}},
        {"height 4", {148, 4}, {1, 2}},
        {"empty series", kSize, {}},
        {"last missing", kSize, {1, 2, std::nullopt}},
        {"last infinite", kSize, {1, 2, kInf}},
        {"last NaN", kSize, {1, 2, kNaN}},
    };
    for (const MetricGraphStyle style : MetricGraphStyle::allCases()) {
        for (const Case &c : cases) {
            for (const bool percentage : {false, true}) {
                EXPECT_TRUE(draw(style, c.samples, percentage, c.size).isEmpty())
                    << style.rawValue().toStdString() << ", " << c.what;
            }
        }
        // Just over the limit, something is drawn.
        EXPECT_FALSE(draw(style, {1, 2}, true, {4.01, 4.01}).isEmpty())
            << style.rawValue().toStdString();
    }
}

// The peak is the largest finite sample, and the plot scale is that peak but at least 1. The value
// scale is 100 for percentages and the plot scale otherwise; the fraction is the last reading over
// it, held between 0 and 1. For 20 and 150 percent the plot grows to 150 while the fraction stops
// at 1.
TEST(MetricSparkline, ScalesFollowThePeakAndTheLastReading)
{
    struct Case
    {
        const char *what;
        Series samples;
        bool percentage;
        std::optional<double> peak;
        double plot, value, fraction;
    };
    const Case cases[] = {
        {"all below 1", {0.2, 0.5}, false, 0.5, 1, 1, 0.5},
        {"percentage over 100", {20, 150}, true, 150, 150, 100, 1},
        {"percentage below 0", {20, -3}, true, 20, 20, 100, 0},
        {"rising", {10, 20, 40}, false, 40, 40, 40, 1},
        {"nan and inf skipped", {kNaN, 3, kInf, 2}, false, 3, 3, 3, 2.0 / 3},
        {"no peak", {std::nullopt}, true, std::nullopt, 1, 100, 0},
    };
    for (const Case &c : cases) {
        const auto s = MetricSparkline::scales(c.samples, c.percentage);
        EXPECT_EQ(s.peak, c.peak) << c.what;
        EXPECT_DOUBLE_EQ(s.plot, c.plot) << c.what;
        EXPECT_DOUBLE_EQ(s.value, c.value) << c.what;
        EXPECT_DOUBLE_EQ(s.fraction, c.fraction) << c.what;
    }
}

// A single sample has no neighbour to set a spacing, so it goes to x = 74, half of 148. It is also
// its own peak, which puts it at y = 2.
TEST(MetricSparkline, OneSampleSitsInTheMiddle)
{
    for (const MetricGraphStyle style : MetricGraphStyle::allCases()) {
        const auto drawing = draw(style, {30}, true);
        const std::string name = style.rawValue().toStdString();
        ASSERT_FALSE(drawing.isEmpty()) << name;
        if (isLineStyle(style)) {
            const auto dots = only(drawing, Role::StartDot);
            ASSERT_EQ(dots.size(), 1) << name;
            EXPECT_EQ(dots[0].path.boundingRect(), QRectF(74 - 1.5, yOf(30, 30) - 1.5, 3, 3));
            EXPECT_TRUE(only(drawing, Role::Line).isEmpty()) << name; // one point, no segment
        } else if (style == MetricGraphStyle::Segments || style == MetricGraphStyle::Heat) {
            ASSERT_EQ(drawing.size(), 1) << name;
            const QRectF bar = drawing[0].path.boundingRect();
            // One sample owns the whole width as its slot; the bar fills the middle 80 percent,
            // leaving 14.8 points on either side.
            EXPECT_NEAR(bar.left(), 14.8, 1e-9) << name;
            EXPECT_NEAR(bar.width(), 0.8 * 148, 1e-9) << name;
        } else if (style == MetricGraphStyle::Dots) {
            ASSERT_EQ(drawing.size(), 1);
            EXPECT_EQ(drawing[0].path.boundingRect().center(), QPointF(74, 2));
        }
    }
}

TEST(MetricSparkline, GapsEndARunAndTheNextSampleStartsOne)
{
    const auto drawing = draw(MetricGraphStyle::Line, {1, std::nullopt, 2, 3}, false);
    const auto dots = only(drawing, Role::StartDot);
    ASSERT_EQ(dots.size(), 2);
    // A missing sample keeps its place on the x axis. Four places are 144 / 3 = 48 points apart,
    // so the samples sit at 2, 50, 98 and 146, and the one at 50 stays blank.
    const qreal x0 = 2, x2 = (148 - 4) * 2 / 3.0 + 2, x3 = 146;
    EXPECT_NEAR(dots[0].path.boundingRect().center().x(), x0, 1e-9);
    EXPECT_NEAR(dots[1].path.boundingRect().center().x(), x2, 1e-9);

    const auto lines = only(drawing, Role::Line);
    ASSERT_EQ(lines.size(), 1);
    const QPainterPath &path = lines[0].path;
    // The lone first point leaves no segment (Qt folds its move into the next one), and
    // nothing joins it across the gap.
    ASSERT_EQ(path.elementCount(), 2);
    EXPECT_TRUE(path.elementAt(0).isMoveTo());
    EXPECT_TRUE(path.elementAt(1).isLineTo());
    EXPECT_NEAR(element(path, 0).x(), x2, 1e-9);
    EXPECT_EQ(element(path, 1), QPointF(x3, yOf(3, 3)));
    EXPECT_DOUBLE_EQ(element(path, 1).y(), 2); // the peak touches 2 points below the top

    // The dots and strips come before the line, which lies on top.
    EXPECT_EQ(drawing.last().role, Role::Line);
    const auto area = draw(MetricGraphStyle::Area, {1, std::nullopt, 2, 3}, false);
    // The lone first sample spans no width and gets no strip, so just the run of 2 and 3 is
    // filled.
    EXPECT_EQ(only(area, Role::AreaStrip).size(), 1);
    EXPECT_EQ(area.last().role, Role::Line);
}

// The plot scale never drops below 1, so small readings look small. If 0.5 were scaled to itself
// as the peak, it would reach the top at y = 2 instead of the middle at y = 12.
TEST(MetricSparkline, ValuesBelowOneStayInTheLowerHalf)
{
    for (const MetricGraphStyle style :
         {MetricGraphStyle::Line, MetricGraphStyle::Dots, MetricGraphStyle::Segments}) {
        for (const auto &shape : draw(style, {0.2, 0.5}, true)) {
            // A dot has its centre on the plotted y and reaches above it by its radius, which the
            // 1.8 allows for.
            EXPECT_GE(shape.path.boundingRect().top(), kSize.height() / 2 - 1.8 - 1e-9)
                << style.rawValue().toStdString();
        }
    }
    const auto line = only(draw(MetricGraphStyle::Line, {0.2, 0.5}, true), Role::Line);
    EXPECT_DOUBLE_EQ(element(line[0].path, 1).y(), kSize.height() / 2);
}

// These three styles show the last reading as a fraction of the value scale, and the earlier
// samples matter through the peak alone. 50 percent fills 74 of 148 points, 150 percent stops at
// the full width.
TEST(MetricSparkline, FractionFillsBarRingAndGauge)
{
    struct Case
    {
        const char *what;
        Series samples;
        bool percentage;
        qreal barWidth;
    };
    const Case cases[] = {
        {"150 percent", {10, 150}, true, 148},
        {"-3 percent", {10, -3}, true, 0},
        {"half", {10, 50}, true, 74},
        {"10 20 40", {10, 20, 40}, false, 148},
    };
    for (const Case &c : cases) {
        const auto bar = draw(MetricGraphStyle::Bar, c.samples, c.percentage);
        // The reading keeps its shape even at zero width, so there are two shapes in the -3 case
        // as well.
        ASSERT_EQ(bar.size(), 2) << c.what;
        EXPECT_EQ(bar[0].role, Role::Track);
        EXPECT_EQ(bar[0].path.boundingRect(), QRectF(0, 0.35 * 24, 148, 0.3 * 24)) << c.what;
        EXPECT_NEAR(bar[0].brush.color().alphaF(), 0.19, 0.005);
        EXPECT_NEAR(bar[1].path.boundingRect().width(), c.barWidth, 1e-6) << c.what;
    }

    // A full ring closes on itself; a full gauge ends at the lower right with its needle.
    const auto ring = draw(MetricGraphStyle::Ring, {150}, true, {40, 40});
    ASSERT_EQ(ring.size(), 2);
    EXPECT_EQ(ring[1].pen.widthF(), 3);
    const QPainterPath &reading = ring[1].path;
    // The centre is (20, 20) and the radius 18, so a full turn from the top ends where it began,
    // at (20, 2).
    EXPECT_NEAR(reading.currentPosition().x(), 20, 1e-6);
    EXPECT_NEAR(reading.currentPosition().y(), 2, 1e-6); // back at the top, radius 18
    EXPECT_NEAR(reading.boundingRect().width(), 36, 1e-6);

    const auto gauge = draw(MetricGraphStyle::Gauge, {0, 100}, true, {40, 40});
    ASSERT_EQ(gauge.size(), 3);
    EXPECT_EQ(gauge[2].role, Role::Needle);
    const QPointF tip = gauge[2].path.currentPosition();
    // 405 degrees is a full turn plus 45, measured clockwise because y grows downwards. 18 * cos
    // 45° is about 12.73, so the tip lies near (32.73, 32.73).
    EXPECT_NEAR(tip.x(), 20 + 18 * std::cos(qDegreesToRadians(405.0)), 1e-6);
    EXPECT_NEAR(tip.y(), 20 + 18 * std::sin(qDegreesToRadians(405.0)), 1e-6);
    EXPECT_GT(tip.y(), 20); // below the centre: Qt's angles were turned round
    // A reading below zero counts as a fraction of 0, which leaves the needle at the start of the
    // scale.
    const auto empty = draw(MetricGraphStyle::Gauge, {-3}, true, {40, 40});
    const QPointF rest = empty[2].path.currentPosition();
    EXPECT_LT(rest.x(), 20); // lower left
    EXPECT_GT(rest.y(), 20);

    // Quarter ring: from the top clockwise to the right-hand side.
    const auto quarter = draw(MetricGraphStyle::Ring, {25}, true, {40, 40});
    EXPECT_NEAR(quarter[1].path.currentPosition().x(), 38, 1e-6);
    EXPECT_NEAR(quarter[1].path.currentPosition().y(), 20, 1e-6);
}

// The average starts at the first sample and then moves a quarter of the way to the next one: 8 +
// 0.25 * (4 - 8) = 7. The dashes are cut into the path itself, so their lengths can be read from
// its elements.
TEST(MetricSparkline, DualAverageIsExponentiallyWeightedAndDashed)
{
    const auto drawing = draw(MetricGraphStyle::Dual, {8, 4}, false);
    const auto average = only(drawing, Role::Average);
    ASSERT_EQ(average.size(), 1);
    EXPECT_EQ(drawing.last().role, Role::Average); // on top of the line
    // Dashes of 4 with gaps of 2 along the line from the first point to the second average.
    const QPainterPath &path = average[0].path;
    // On a scale of 8 the first average lies at y = 2 and the second, 7, at 22 - 7 * 20 / 8 = 4.5.
    const QPointF from(2, yOf(8, 8)), to(146, yOf(7, 8));
    const QLineF whole(from, to);
    ASSERT_GE(path.elementCount(), 4);
    EXPECT_EQ(element(path, 0), from);
    EXPECT_TRUE(path.elementAt(2).isMoveTo());
    EXPECT_NEAR(QLineF(from, element(path, 1)).length(), 4, 1e-9);
    EXPECT_NEAR(QLineF(from, element(path, 2)).length(), 6, 1e-9);
    EXPECT_NEAR(path.currentPosition().y(), to.y(), 1e-9); // ends on the second average, 7
    // A dash is a move and a line, two elements. The slope makes the whole line about 144.02
    // points long, a little over 24 periods of 6, so a very short 25th dash begins and the count
    // is 50.
    EXPECT_EQ(path.elementCount(), 2 * int(std::ceil(whole.length() / 6)));
    const QPen &pen = average[0].pen;
    EXPECT_DOUBLE_EQ(pen.widthF(), 1.3);
    // Other caps would lengthen a dash by half the pen width at both ends and narrow the gaps.
    EXPECT_EQ(pen.capStyle(), Qt::FlatCap);
    EXPECT_EQ(pen.joinStyle(), Qt::MiterJoin);
    EXPECT_NEAR(pen.color().alphaF(), 0.65, 0.01);
}

TEST(MetricSparkline, StyleShapes)
{
    const Series samples = {10, 30, 20};
    // Steps: across, then down or up.
    const auto steps = only(draw(MetricGraphStyle::Steps, samples, true), Role::Line)[0].path;
    // One move to the first sample, then two lines for either of the two following samples.
    EXPECT_EQ(steps.elementCount(), 5);
    EXPECT_DOUBLE_EQ(element(steps, 1).y(), element(steps, 0).y());
    // Wave: cubic curves with controls at the middle x.
    const auto wave = only(draw(MetricGraphStyle::Wave, samples, true), Role::Line)[0].path;
    // Element 1 is the first control point of the curve from x = 2 to x = 74, hence 38.
    EXPECT_TRUE(wave.elementAt(1).type == QPainterPath::CurveToElement);
    EXPECT_DOUBLE_EQ(element(wave, 1).x(), (2 + 74) / 2.0);
    // Heat: green at 0, red at a full reading.
    const auto heat = draw(MetricGraphStyle::Heat, {0, 100}, true);
    EXPECT_NEAR(heat[0].brush.color().hsvHueF(), 0.35, 0.01);
    EXPECT_NEAR(heat[1].brush.color().hsvHueF(), 0, 0.01);
    EXPECT_NEAR(heat[1].path.boundingRect().top(), 0.2 * 24, 1e-9);
    // Segments: bars down to the bottom edge.
    const auto bars = draw(MetricGraphStyle::Segments, samples, true);
    ASSERT_EQ(bars.size(), 3);
    // The bars run to the edge at 24, past the line's zero level at 22. The middle sample is the
    // peak, so its bar starts at 2.
    EXPECT_DOUBLE_EQ(bars[1].path.boundingRect().bottom(), 24);
    EXPECT_DOUBLE_EQ(bars[1].path.boundingRect().top(), 2);
    // Area: one shape per run, from the line down to the bottom edge.
    const auto areas = only(draw(MetricGraphStyle::Area, samples, true), Role::AreaStrip);
    ASSERT_EQ(areas.size(), 1);
    EXPECT_EQ(areas[0].path.boundingRect(), QRectF(2, yOf(30, 30), 144, 24 - yOf(30, 30)));
    // The gap leaves two runs of two samples, and so two shapes.
    EXPECT_EQ(
        only(draw(MetricGraphStyle::Area, {10, 30, std::nullopt, 20, 5}, true), Role::AreaStrip)
            .size(),
        2);
}

// The plain style name is used for percentages. Other readings get the note on scaling instead, as
// their height has no fixed meaning, while Dual explains its second line in both cases.
TEST(MetricSparkline, ToolTips)
{
    struct Case
    {
        MetricGraphStyle style;
        bool percentage;
        const char *text;
    };
    const Case cases[] = {
        {MetricGraphStyle::Dual, true, "Reading and exponentially weighted average"},
        {MetricGraphStyle::Dual, false, "Reading and exponentially weighted average"},
        {MetricGraphStyle::Segments, true, "Segments"},
        {MetricGraphStyle::Gauge, true, "Gauge"},
        {MetricGraphStyle::Area, false, "Scaled to recent peak"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(MetricSparkline::helpText(c.style, c.percentage), QString::fromUtf8(c.text));

    // Both the constructor and set have to bring the tooltip up to date.
    MetricSparkline graph(MetricGraphStyle::Area, kAccent, {1, 2}, true);
    EXPECT_EQ(graph.toolTip(), QStringLiteral("Area"));
    graph.set(MetricGraphStyle::Dual, kAccent, {1, 2}, true);
    EXPECT_EQ(graph.toolTip(), QStringLiteral("Reading and exponentially weighted average"));
}

// Every style at the panel's two graph sizes, light and dark, to look at.
TEST(MetricSparkline, GrabOfEveryStyle)
{
    Series samples;
    // A wave between about 15 and 85 with two missing samples in the middle, so that the pictures
    // show a gap too.
    for (int i = 0; i < 40; ++i)
        samples.append(i == 17 || i == 18 ? std::nullopt
                                          : std::optional(50 + 35 * std::sin(i / 4.0)));
    for (const bool dark : {false, true}) {
        const auto styles = MetricGraphStyle::allCases();
        // Two columns of at most 240 points with 16 around them make 528 across, and a style takes
        // a row of 44.
        QImage image(QSize(2 * (240 + 16) + 16, int(styles.size()) * 44 + 16),
                     QImage::Format_ARGB32_Premultiplied);
        image.fill(dark ? QColor(28, 32, 40) : QColor(236, 240, 244));
        QPainter p(&image);
        qreal y = 8;
        for (const MetricGraphStyle style : styles) {
            // The smaller graph is 24 high beside one of 32, so 4 points down centres it in the
            // row.
            MetricSparkline::draw(p, QRectF(16, y + 4, 148, 24), style, kAccent, samples, true,
                                  dark ? Qt::white : Qt::black);
            MetricSparkline::draw(p, QRectF(256 + 16, y, 240, 32), style, QColor(240, 140, 40),
                                  samples, false, dark ? Qt::white : Qt::black);
            y += 44;
        }
        // The painter has to let go of the image before it is saved.
        p.end();
        EXPECT_TRUE(test::saveGrab(image, dark ? "sparkline-styles-dark" : "sparkline-styles"));
    }
}

} // namespace
