/*
 * Turns a palette, a weather, a time and a canvas size into lists of shapes, and paints such
 * lists. The sky and the still landscape take no time, while the weather layer works out each
 * position afresh from t, so nothing is carried from one frame to the next and a moment can be
 * drawn by itself. The helpers append to one Scene whose order is the paint order, so moving an
 * append changes what covers what. Scatter comes from remainders of fixed formulas instead of
 * random numbers, so the same input gives the same picture.
 */
#include "design/AtmosphereGeometry.h"

#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>

#include <cmath>
#include <span>

namespace kelvo::atmosphere {

namespace {

// Scales the alpha the colour already has instead of replacing it: alpha 0.5 at opacity 0.5 gives
// 0.25. Opacity 0 keeps the red, green and blue, which the fading gradient ends rely on.
QColor at(QColor c, qreal opacity)
{
    c.setAlphaF(c.alphaF() * opacity);
    return c;
}

Paint solid(const QColor &c)
{
    Paint p;
    p.color = c;
    return p;
}

Paint linear(QPointF from, QPointF to, QList<Stop> stops)
{
    Paint p;
    p.kind = Paint::Kind::Linear;
    p.from = from;
    p.to = to;
    p.stops = std::move(stops);
    return p;
}

Paint radial(QPointF center, qreal radius, QList<Stop> stops)
{
    Paint p;
    p.kind = Paint::Kind::Radial;
    p.center = center;
    p.radius = radius;
    p.stops = std::move(stops);
    return p;
}

Shape fill(Role role, QPainterPath path, Paint paint, int index = -1)
{
    Shape s;
    s.role = role;
    s.path = std::move(path);
    // Overlapping subpaths, such as the tiers of a pine, stay solid with the winding rule; the
    // default odd-even rule would cut holes where two of them overlap.
    s.path.setFillRule(Qt::WindingFill);
    s.paint = std::move(paint);
    s.index = index;
    return s;
}

Shape stroke(Role role, QPainterPath path, const QColor &color, qreal width, int index = -1)
{
    Shape s = fill(role, std::move(path), solid(color), index);
    s.stroke = true;
    s.lineWidth = width;
    return s;
}

QPainterPath rectPath(const QRectF &r)
{
    QPainterPath p;
    p.addRect(r);
    return p;
}

QPainterPath ellipsePath(const QRectF &r)
{
    QPainterPath p;
    p.addEllipse(r);
    return p;
}

// Decides three things in the still scene: whether the night has stars, whether the day has a sun
// disc, and how strong the glow is.
bool starryOrSunny(WeatherTheme w)
{
    return w == WeatherTheme::Clear || w == WeatherTheme::Autumn;
}

// An offset from a summit's apex, dx in half widths and dy in heights with down positive, so one
// set of outlines serves summits of different sizes.
struct Point
{
    double dx, dy;
};

// Runs from the left foot (-1, 1) over the apex (0, 0) to the right foot (1, 1); closing the path
// draws the base line.
constexpr Point kBody[] = {{-1, 1},       {-0.71, 0.73}, {-0.55, 0.61}, {-0.48, 0.48},
                           {-0.39, 0.44}, {-0.25, 0.29}, {-0.19, 0.28}, {-0.08, 0.08},
                           {0, 0},        {0.1, 0.12},   {0.16, 0.24},  {0.24, 0.28},
                           {0.36, 0.45},  {0.5, 0.53},   {0.62, 0.69},  {1, 1}};
constexpr Point kRightFace[] = {
    {0, 0}, {0.1, 0.12}, {0.16, 0.24}, {0.24, 0.28}, {0.36, 0.45},  {0.5, 0.53},  {0.62, 0.69},
    {1, 1}, {0.22, 1},   {0.03, 0.64}, {0.11, 0.67}, {-0.02, 0.36}, {0.035, 0.29}};
constexpr Point kLeftGully[] = {{-0.71, 0.73}, {-0.48, 0.48}, {-0.39, 0.44}, {-0.25, 0.29},
                                {-0.39, 0.6},  {-0.34, 0.57}, {-0.6, 0.92}};
constexpr Point kRightGully[] = {{0.16, 0.24}, {0.24, 0.28}, {0.36, 0.45}, {0.5, 0.53},
                                 {0.67, 0.84}, {0.3, 0.56},  {0.33, 0.67}};
constexpr Point kSnowCap[] = {
    {-0.39, 0.44}, {-0.25, 0.29}, {-0.19, 0.28}, {-0.08, 0.08}, {0, 0},        {0.1, 0.12},
    {0.16, 0.24},  {0.24, 0.28},  {0.36, 0.45},  {0.17, 0.32},  {0.19, 0.41},  {0.06, 0.24},
    {0.035, 0.29}, {-0.02, 0.19}, {-0.12, 0.36}, {-0.11, 0.25}, {-0.22, 0.39}, {-0.21, 0.33}};
constexpr Point kCapShadow[] = {{0, 0},        {-0.08, 0.08}, {-0.19, 0.28},
                                {-0.06, 0.15}, {-0.11, 0.25}, {-0.02, 0.19}};

struct Summit
{
    double apexX, apexY, halfWidth, height;
};
// Fractions of the canvas, in paint order: the last and tallest summit stands in front of the
// other two. The first has its left foot at x = 0.32 - 0.29 = 0.03 W and y = 0.34 + 0.32 = 0.66 H.
constexpr Summit kSummits[] = {
    {0.32, 0.34, 0.29, 0.32},
    {0.695, 0.305, 0.30, 0.35},
    {0.495, 0.215, 0.32, 0.47},
};

// Stacks six translucent polygons per summit, from the body to the shadow on the snow, then lays a
// haze band over the feet of all three. The loop bounds 3 and 6 have to match the two tables.
void peaks(Scene &out, const KelvoThemePalette &palette, WeatherTheme weather, bool isDay, double W,
           double H)
{
    const QColor cap = isDay ? QColor(Qt::white) : palette.skyBottom;
    const double snow = weather == WeatherTheme::Winter ? 1.0 : 0.88;
    const struct
    {
        QColor top;
        std::span<const Point> points;
    } polygons[] = {
        {at(palette.mound, 0.92), kBody},
        {at(cap, 0.53), kRightFace},
        {at(palette.mound, 0.78), kLeftGully},
        {at(palette.mound, 0.38), kRightGully},
        {at(cap, snow), kSnowCap},
        {at(palette.mound, 0.45), kCapShadow},
    };
    const QColor foot = at(palette.skyBottom, 0.45);
    for (int s = 0; s < 3; ++s) {
        const Summit &m = kSummits[s];
        for (int k = 0; k < 6; ++k) {
            QPainterPath path;
            bool first = true;
            for (const Point &pt : polygons[k].points) {
                const QPointF p((m.apexX + pt.dx * m.halfWidth) * W,
                                (m.apexY + pt.dy * m.height) * H);
                if (first)
                    path.moveTo(p);
                else
                    path.lineTo(p);
                first = false;
            }
            path.closeSubpath();
            // The gradient runs in canvas heights, not per summit, so all three fade towards the
            // sky colour at the same level. The index keeps summit and polygon apart: the snow cap
            // (4) of the last summit (2) is 24.
            out.append(fill(Role::Summit, path,
                            linear({0, 0.24 * H}, {0, 0.62 * H}, {{0, polygons[k].top}, {1, foot}}),
                            s * 10 + k));
        }
    }
    const QColor haze = palette.skyBottom;
    // The gradient reaches full haze at 0.68 H and holds it to the band's lower edge at 0.72 H.
    // The lake is appended later and starts at 0.695 H, above that edge.
    out.append(fill(Role::Haze, rectPath(QRectF(0, 0.48 * H, W, 0.24 * H)),
                    linear({0, 0.48 * H}, {0, 0.68 * H}, {{0, at(haze, 0)}, {1, haze}})));
}

void lake(Scene &out, const KelvoThemePalette &palette, double W, double H)
{
    const double top = 0.695 * H;
    out.append(fill(Role::Lake, rectPath(QRectF(0, top, W, H - top)),
                    linear({0, top}, {0, H},
                           {{0, palette.skyBottom}, {0.5, palette.skyTop}, {1, palette.mound}})));
    // All ripples share one path and so make a single shape. For n = 1 the line starts at x =
    // 71/997 W, 37/103 of the way down the lake, and is 4 + 3 = 7 points long; lengths run from 4
    // to 40.
    QPainterPath ripples;
    for (int n = 0; n <= 104; ++n) {
        const double x = double((71 * n * n) % 997) / 997.0 * W;
        const double y = top + double((37 * n) % 103) / 103.0 * (H - top);
        ripples.moveTo(x, y);
        ripples.lineTo(x + 4 + 3 * (n % 13), y);
    }
    out.append(stroke(Role::Ripples, ripples, at(Qt::white, 0.19), 0.8));
}

// Closes the sampled ridge line along the bottom of the canvas. Nearer layers are denser: the
// opacity at the top of the gradient climbs from 0.31 for layer 0 to 0.95 for layer 4, and falls
// to 0.32 of that at its foot.
void ridge(Scene &out, const KelvoThemePalette &palette, int d, double W, double H)
{
    QPainterPath path;
    path.moveTo(0, H);
    for (int i = 0; i <= 240; ++i) {
        const double t = i / 240.0;
        path.lineTo(t * W, ridgeHeight(d, t) * H);
    }
    path.lineTo(W, H);
    path.closeSubpath();
    const double o = 0.31 + 0.16 * d;
    out.append(fill(Role::Ridge, path,
                    linear({0, (0.30 + 0.1 * d) * H}, {0, (0.68 + 0.1 * d) * H},
                           {{0, at(palette.mound, o)}, {1, at(palette.mound, 0.32 * o)}}),
                    d));
}

// Sets 161 trees along the line of ridge layer 4, so both must use the same ridgeHeight() layer or
// the trees would float or sink.
void pines(Scene &out, const KelvoThemePalette &palette, double W, double H)
{
    // Trees shrink with canvases lower than 600 points but do not grow on taller ones.
    const double s = std::min(H / 600.0, 1.0);
    const double widths[] = {0.105, 0.15, 0.195};
    QPainterPath path;
    for (int j = 1; j <= 161; ++j) {
        const double t = (j - 1) / 160.0;
        const double x = t * W;
        // Three points below the ridge line, so that the feet sink into the ridge and leave no gap
        // on a slope.
        const double base = ridgeHeight(4, t) * H + 3;
        // The remainder is 0 to 30, so trees are 10 to 40 points high before scaling.
        const double h = (((17 * (j - 1) * (j - 1)) % 31) + 10) * s;
        const double top = base - h;
        // Three overlapping triangles, each wider than the one above. The last starts at 0.48 h
        // and is 0.52 h high, so it ends exactly at the base.
        for (int k = 0; k < 3; ++k) {
            const double apexY = top + 0.24 * k * h;
            const double w = widths[k] * h;
            path.moveTo(x, apexY);
            path.lineTo(x - w, apexY + 0.52 * h);
            path.lineTo(x + w, apexY + 0.52 * h);
            path.closeSubpath();
        }
    }
    out.append(fill(Role::Pines, path, solid(at(palette.mound, 0.72))));
}

} // namespace

QBrush Paint::brush() const
{
    switch (kind) {
    case Kind::Solid:
        return QBrush(color);
    case Kind::Linear: {
        QLinearGradient g(from, to);
        for (const Stop &s : stops)
            g.setColorAt(s.at, s.color);
        return QBrush(g);
    }
    case Kind::Radial: {
        QRadialGradient g(center, radius);
        for (const Stop &s : stops)
            g.setColorAt(s.at, s.color);
        return QBrush(g);
    }
    }
    // Reached only by a kind outside the enum; an empty brush fills nothing.
    return {};
}

// Sums a base level, a broad dip in the middle and ever finer waves. As y grows downwards, a
// larger result lies lower: layer 0 at t = 0 gives 0.36 + 0.035 + 0.004 = 0.399. Results may pass
// 1: layer 4 at mid-width is about 1.03, below the canvas, which leaves the lake open there.
double ridgeHeight(int d, double t)
{
    return 0.36 + 0.105 * d + 0.17 * std::sin(3.14 * t) + 0.095 * std::sin(8 * t + 2.3 * d) +
           0.035 * std::cos(18 * t + d) + 0.009 * std::sin(67 * t + d) +
           0.004 * std::cos(151 * t - d) + 0.002 * std::sin(371 * t);
}

Scene sky(const KelvoThemePalette &palette, QSizeF size)
{
    if (size.width() <= 0 || size.height() <= 0)
        return {};
    const double H = size.height();
    return {fill(Role::Sky, rectPath(QRectF(QPointF(0, 0), size)),
                 linear({0, 0}, {0, H},
                        {{0, palette.skyTop}, {0.5, palette.skyBottom}, {1, palette.skyTop}}))};
}

Scene stillScene(const KelvoThemePalette &palette, WeatherTheme weather, bool isDay, QSizeF size)
{
    const double W = size.width();
    const double H = size.height();
    if (W <= 0 || H <= 0)
        return {};
    Scene out;
    const QColor glow =
        isDay ? QColor::fromRgbF(1.0, 0.93, 0.76) : QColor::fromRgbF(0.79, 0.89, 1.0);

    if (!isDay && starryOrSunny(weather)) {
        for (int n = 1; n <= 105; ++n) {
            // Diameters step through 0.65, 1.03, 1.41 and 1.79 points, and the 0.42 below keeps
            // the stars in the upper part of the sky. Star 1 sits at x = 940/997 W.
            const double d = 0.65 + 0.38 * (n % 4);
            const double x = double((7919 * n) % 997) / 997.0 * W;
            const double y = double((39 * n * n) % 941) / 941.0 * 0.42 * H;
            out.append(
                fill(Role::Star, ellipsePath(QRectF(x, y, d, d)), solid(at(Qt::white, 0.56)), n));
        }
    }

    const QPointF centre(0.81 * W, 0.235 * H);
    // Follows the shorter side, so the disc stays in proportion on wide or tall canvases: 1000 by
    // 600 gives a radius of 27 and a glow reaching 7 * 27 = 189 points.
    const double r = 0.045 * std::min(W, H);
    const double glowOpacity = starryOrSunny(weather) ? 0.85 : 0.25;
    out.append(fill(Role::Glow, rectPath(QRectF(0, 0, W, H)),
                    radial(centre, 7 * r, {{0, at(glow, glowOpacity)}, {1, at(glow, 0)}})));
    if (isDay && starryOrSunny(weather))
        out.append(fill(Role::SunDisc,
                        ellipsePath(QRectF(centre.x() - r, centre.y() - r, 2 * r, 2 * r)),
                        solid(at(Qt::white, 0.92))));

    // The ridges go from far to near. The summits follow layer 0, and the lake comes just before
    // layer 4, so it covers the lower parts of layers 1 to 3 while the nearest ridge stands in
    // front of it.
    for (int d = 0; d < 5; ++d) {
        if (d == 1)
            peaks(out, palette, weather, isDay, W, H);
        if (d == 4)
            lake(out, palette, W, H);
        ridge(out, palette, d, W, H);
    }
    pines(out, palette, W, H);
    return out;
}

// Needs t in double precision: seconds since 2001 run to hundreds of millions, and in a float a
// product such as 218 * t would jump by thousands of points.
Scene weatherLayer(const KelvoThemePalette &palette, WeatherTheme weather, double t, QSizeF size)
{
    const double W = size.width();
    const double H = size.height();
    if (W <= 0 || H <= 0)
        return {};
    Scene out;

    const auto clouds = [&](const QColor &colour, double opacity) {
        for (int i = 0; i <= 8; ++i) {
            // Drifts at 2 to about 4.7 points a second. The wrap length is the canvas plus one
            // puff width, so a puff's centre jumps from W + 230 to -230, where it is out of sight
            // at both ends.
            const double x = std::fmod((i / 3.0 + 2) * t + 289 * i, 460 + W) - 230;
            const double y = (0.11 + 0.24 * std::abs(std::sin(5.0 * i))) * H;
            Shape puff =
                fill(Role::Cloud, rectPath(QRectF(-230, -230, 460, 460)),
                     radial({0, 0}, 220, {{0, at(colour, opacity)}, {1, at(colour, 0)}}), i);
            // The scale applies before the translation, so it flattens the round puff without
            // moving its place. Path and gradient do not depend on t, which lets a caller draw a
            // puff once and only move it. Puff 0 becomes 460 by 50.6 points.
            puff.transform = QTransform::fromTranslate(x, y).scale(1, 0.11 + 0.012 * i);
            out.append(puff);
        }
    };

    switch (weather) {
    case WeatherTheme::Clear:
        clouds(Qt::white, 0.13);
        return out;
    case WeatherTheme::Cloudy:
        clouds(Qt::white, 0.24);
        return out;
    case WeatherTheme::Storm: {
        clouds(palette.mound, 0.24);
        QPainterPath streaks;
        // The streaks form one shape and share one speed, 42 points right and 218 down a second;
        // the tail points up and left, roughly back along that course.
        for (int k = 1; k <= 100; ++k) {
            const double kk = double(k) * k;
            const double x = std::fmod(153.37 * kk + 42 * t, W);
            const double y = std::fmod(13 * kk + 67 * k + 218 * t, H);
            streaks.moveTo(x, y);
            streaks.lineTo(x - 3, y - 13);
        }
        out.append(stroke(Role::StormStreaks, streaks, at(Qt::white, 0.24), 0.9));
        return out;
    }
    case WeatherTheme::Rain:
    case WeatherTheme::Winter:
    case WeatherTheme::Autumn:
        break;
    }

    const int count = weather == WeatherTheme::Autumn ? 22 : 105;
    // The platform's standard orange, in the appearance the window is drawn in.
    const QColor orange = palette.dark() ? QColor(255, 159, 10) : QColor(255, 149, 0);
    for (int i = 1; i <= count; ++i) {
        // Seven speed classes from 0.6 to about 1.46, so rain falls at 105 to 255 points a second
        // and snow and leaves at about 16 to 38.
        const double f = (i % 7) / 7.0 + 0.6;
        const double v = f * (weather == WeatherTheme::Rain ? 175 : 26);
        const double sway = weather == WeatherTheme::Rain ? 0 : 12 * std::sin(t + i);
        const double ii = double(i) * i;
        // The 30 point margin on each side exceeds the 12 point sway, so the sideways wrap happens
        // out of sight.
        const double x = std::fmod(127.3 * i + 21.37 * ii + 12 * t, 60 + W) - 30 + sway;
        // Wraps from H + 10 to -10. A raindrop's 9 point tail and a leaf's height of up to 8
        // points both fit in that margin, so neither is seen to jump.
        const double y = std::fmod(v * t + 151.7 * ii, 20 + H) - 10;
        switch (weather) {
        case WeatherTheme::Rain: {
            QPainterPath drop;
            drop.moveTo(x, y);
            drop.lineTo(x - 1, y - 9);
            out.append(stroke(Role::Raindrop, drop, at(Qt::white, 0.28), 0.8, i));
            break;
        }
        case WeatherTheme::Autumn:
            // The height swings between 2 and 8 points while the width stays 5, which makes the
            // leaf seem to tumble.
            out.append(fill(Role::Leaf,
                            ellipsePath(QRectF(x, y, 5, 2 + 6 * std::abs(std::sin(i + t)))),
                            solid(at(orange, 0.74)), i));
            break;
        // Only Winter gets here, as the other themes have their own case or returned above.
        default: {
            const double side = 1.4 + 0.7 * (i % 4);
            out.append(fill(Role::Snowflake, ellipsePath(QRectF(x, y, side, side)),
                            solid(at(Qt::white, 0.82)), i));
            break;
        }
        }
    }
    return out;
}

double weatherTime(const QDateTime &now, bool reduceMotion)
{
    if (reduceMotion)
        return 0;
    // The reference date: 2001-01-01 00:00:00 UTC.
    constexpr qint64 kReferenceMs = 978307200LL * 1000;
    // Both sides count from UTC, so the local time zone has no effect: 1.5 seconds after the
    // reference date gives 1.5.
    return double(now.toMSecsSinceEpoch() - kReferenceMs) / 1000.0;
}

// Saving power overrides the weather: 4 frames a second, against 8 for clouds alone and 18 for the
// rest. At 8 frames the fastest puff moves under 0.6 points a frame, so slower steps hardly show.
double minimumFrameInterval(WeatherTheme weather, bool conservePower)
{
    if (conservePower)
        return 0.25;
    if (weather == WeatherTheme::Clear || weather == WeatherTheme::Cloudy)
        return 0.125;
    return 1.0 / 18.0;
}

void paint(QPainter &painter, const Scene &scene)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QTransform base = painter.transform();
    for (const Shape &s : scene) {
        // Built from the saved base each time, because setTransform() replaces the matrix: the
        // shape's own transform applies first, then the caller's scale and offset, and no puff's
        // transform leaks into the next shape.
        painter.setTransform(s.transform * base);
        if (s.stroke) {
            QPen pen(s.paint.brush(), s.lineWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
            painter.strokePath(s.path, pen);
        } else {
            painter.fillPath(s.path, s.paint.brush());
        }
    }
    painter.restore();
}

} // namespace kelvo::atmosphere
