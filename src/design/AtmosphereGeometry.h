#pragma once

#include "core/models/WeatherTheme.h"
#include "design/KelvoThemePalette.h"

#include <QBrush>
#include <QColor>
#include <QDateTime>
#include <QList>
#include <QPainterPath>
#include <QPointF>
#include <QSizeF>
#include <QTransform>

class QPainter;

// The landscape backdrop as plain data: for a palette, a weather, a moment and a canvas size,
// the list of shapes to paint, back to front. The widget only paints what these return, so the
// scene can be checked without pixels. Coordinates in points, origin top-left, y downwards.
namespace kelvo::atmosphere {

struct Stop
{
    qreal at;
    QColor color;
};

struct Paint
{
    enum class Kind { Solid, Linear, Radial };
    Kind kind = Kind::Solid;
    QColor color;      // Solid
    QPointF from, to;  // Linear
    QPointF center;    // Radial
    qreal radius = 0;  // Radial
    QList<Stop> stops; // Linear and Radial

    QBrush brush() const;
};

enum class Role {
    Sky,
    Star,
    Glow,
    SunDisc,
    Ridge,
    Summit,
    Haze,
    Lake,
    Ripples,
    Pines,
    Cloud,
    Raindrop,
    Snowflake,
    Leaf,
    StormStreaks,
};

struct Shape
{
    Role role;
    bool stroke = false;  // stroked with butt caps instead of filled
    QPainterPath path;    // in the shape's own coordinates
    QTransform transform; // identity except for cloud puffs
    Paint paint;
    qreal lineWidth = 0;
    int index = -1; // ridge layer, summit number * 10 + polygon, particle number ...
};

using Scene = QList<Shape>;

// Sky gradient: skyTop, skyBottom, skyTop from the top edge to the bottom edge.
Scene sky(const KelvoThemePalette &palette, QSizeF size);
// Stars or sun glow, ridges with the summits and the lake between them, then the pines.
Scene stillScene(const KelvoThemePalette &palette, WeatherTheme weather, bool isDay, QSizeF size);
// Clouds, rain, snow, leaves or storm streaks at time t (seconds).
Scene weatherLayer(const KelvoThemePalette &palette, WeatherTheme weather, double t, QSizeF size);

// Height of ridge layer d at t in [0, 1], as a fraction of the canvas height.
double ridgeHeight(int d, double t);

// Seconds since 2001-01-01 00:00:00 UTC; 0 under Reduce Motion, so the scene stands still.
double weatherTime(const QDateTime &now, bool reduceMotion);

// Shortest time between weather frames, in seconds.
double minimumFrameInterval(WeatherTheme weather, bool conservePower);

// Paints the shapes in order.
void paint(QPainter &painter, const Scene &scene);

} // namespace kelvo::atmosphere
