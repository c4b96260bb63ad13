/*
 * Turns a series of samples into a list of filled and stroked shapes and paints them as a small
 * graph. shapes() derives the scales, then either returns a bar or dial for the last sample or
 * walks the samples once, splitting lines at gaps. paint() puts such a list on a painter, and
 * draw() joins the two at an offset. The widget keeps the inputs and paints through a picture
 * cache, keyed by the text colour and a revision that set() raises, so an input added to the
 * drawing must reach that key too.
 */
#include "design/MetricSparkline.h"

#include "design/Shapes.h"
#include "design/ThemeContext.h"

#include <QHash>
#include <QLineF>
#include <QLinearGradient>
#include <QPaintEvent>
#include <QPainter>
#include <QtMath>

#include <algorithm>
#include <cmath>

namespace kelvo {

namespace {

using Role = MetricSparkline::Shape::Role;

constexpr qreal kTrackOpacity = 0.19;

// An empty optional, NaN and infinity all count as a missing reading.
bool present(const std::optional<double> &v)
{
    return v && std::isfinite(*v);
}

MetricSparkline::Shape filled(Role role, QPainterPath path, const QBrush &brush)
{
    MetricSparkline::Shape shape;
    shape.role = role;
    shape.path = std::move(path);
    shape.brush = brush;
    return shape;
}

MetricSparkline::Shape stroked(Role role, QPainterPath path, const QPen &pen)
{
    MetricSparkline::Shape shape;
    shape.role = role;
    shape.path = std::move(path);
    shape.stroke = true;
    shape.pen = pen;
    return shape;
}

// Flat caps end a stroke exactly where its path ends, so a dial's reading does not look longer
// than its fraction.
QPen plainPen(const QColor &color, qreal width)
{
    QPen pen(color, width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    // Qt measures the miter from the join point: half the usual ratio of 10.
    pen.setMiterLimit(5);
    return pen;
}

QPainterPath circle(QPointF centre, qreal diameter)
{
    QPainterPath path;
    path.addEllipse(centre, diameter / 2, diameter / 2);
    return path;
}

// An arc in screen degrees (clockwise from the positive x axis), as Qt's counter-clockwise
// angles.
QPainterPath arc(QPointF centre, qreal radius, qreal from, qreal sweep)
{
    const QRectF box(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
    QPainterPath path;
    // For example, from 135 with a sweep of 270 becomes -135 and -270: from the lower left over
    // the top to the lower right.
    path.arcMoveTo(box, -from);
    path.arcTo(box, -from, -sweep);
    return path;
}

// The pieces of `line` that a dash pattern of `on` points drawn, `off` left out, starting with
// a dash, covers. Cut here rather than by the pen: Qt's dashing stroker costs several times a
// plain stroke, and this graph is drawn eight times a pass.
void addDashes(QPainterPath &out, const QPolygonF &line, qreal on, qreal off)
{
    // The phase carries over from one segment to the next, so the pattern runs on round corners.
    // With 4 on and 2 off, a 10 point segment is drawn from 0 to 4 and from 6 to 10, which leaves
    // phase 4, and the next segment begins with a gap.
    const qreal period = on + off;
    qreal phase = 0; // distance into the current period
    for (qsizetype i = 1; i < line.size(); ++i) {
        const QPointF a = line.at(i - 1);
        const QPointF b = line.at(i);
        const qreal length = QLineF(a, b).length();
        qreal at = 0;
        // Two equal points give length 0 and skip the loop, which also keeps the divisions by
        // length below from dividing by zero.
        while (at < length) {
            const bool drawing = phase < on;
            // Goes to the end of the segment or of the current dash or gap, whichever is nearer,
            // so a step is wholly drawn or wholly left out.
            const qreal step = std::min(length - at, (drawing ? on : period) - phase);
            if (drawing) {
                const QPointF from = a + (b - a) * (at / length);
                const QPointF to = a + (b - a) * ((at + step) / length);
                // A dash that goes on round a corner continues its own subpath.
                const bool continuing = at == 0 && i > 1 && phase > 0;
                if (!continuing)
                    out.moveTo(from);
                out.lineTo(to);
            }
            at += step;
            phase += step;
            if (phase >= period)
                phase -= period;
        }
    }
}

// The ring starts at the top and goes all the way round; the gauge covers 270 degrees and leaves
// its gap at the bottom. At a fraction of 0.5 the gauge's reading ends at 135 + 135 = 270 degrees,
// straight up, and its needle points there.
void dial(MetricSparkline::Drawing &out, MetricGraphStyle style, const QColor &accent,
          const QColor &track, double fraction, QSizeF size)
{
    const bool gauge = style == MetricGraphStyle::Gauge;
    const QPointF centre(size.width() / 2, size.height() / 2);
    // The 2 points taken off hold the outer half of the 3 point stroke, 1.5, inside the area.
    // drawable() asks for sides above 4, so the radius stays positive.
    const qreal radius = std::min(size.width(), size.height()) / 2 - 2;
    const qreal start = gauge ? 135 : -90;
    const qreal full = gauge ? 270 : 360;
    out.append(stroked(Role::Track, arc(centre, radius, start, full), plainPen(track, 3)));
    const qreal end = fraction * full;
    out.append(stroked(Role::Reading, arc(centre, radius, start, end), plainPen(accent, 3)));
    if (gauge) {
        const qreal angle = qDegreesToRadians(start + end);
        QPainterPath needle(centre);
        needle.lineTo(centre + QPointF(std::cos(angle), std::sin(angle)) * radius);
        out.append(stroked(Role::Needle, needle, plainPen(accent, 2)));
    }
}

} // namespace

// The peak skips missing samples, but the fraction looks at the last entry alone and stays 0 if
// that one is missing. For 20, 50, 40 the peak and plot are 50; the fraction is 40 / 50 = 0.8, or
// 40 / 100 = 0.4 for a percentage.
MetricSparkline::Scales MetricSparkline::scales(const Series &samples, bool percentage)
{
    Scales s;
    for (const auto &v : samples) {
        if (present(v) && (!s.peak || *v > *s.peak))
            s.peak = *v;
    }
    // The floor of 1 keeps the divisions by this scale away from zero when the samples are all
    // zero, negative or missing.
    s.plot = std::max(1.0, s.peak.value_or(1.0));
    s.value = percentage ? 100.0 : s.plot;
    if (!samples.isEmpty() && present(samples.last()))
        s.fraction = std::clamp(*samples.last() / s.value, 0.0, 1.0);
    return s;
}

bool MetricSparkline::drawable(QSizeF size, const Series &samples)
{
    // The test for an empty series must come before last(), which needs an element.
    return size.width() > 4 && size.height() > 4 && !samples.isEmpty() && present(samples.last());
}

MetricSparkline::Drawing MetricSparkline::shapes(MetricGraphStyle style, const QColor &accent,
                                                 const Series &samples, bool percentage,
                                                 QSizeF size, const QColor &primary)
{
    Drawing out;
    if (!drawable(size, samples))
        return out;
    const Scales s = scales(samples, percentage);
    const qreal w = size.width();
    const qreal h = size.height();
    const QColor track = Shapes::withOpacity(accent, kTrackOpacity);

    // Bar, ring and gauge show only the last sample and return here; the other styles go on to the
    // walk over the samples.
    switch (style.value()) {
    case MetricGraphStyle::Bar: {
        const QRectF full(0, 0.35 * h, w, 0.3 * h);
        out.append(filled(Role::Track, Shapes::continuousRoundedRect(full, 4), track));
        QRectF reading = full;
        reading.setWidth(s.fraction * w);
        out.append(filled(Role::Reading, Shapes::continuousRoundedRect(reading, 4), accent));
        return out;
    }
    case MetricGraphStyle::Ring:
    case MetricGraphStyle::Gauge:
        dial(out, style, accent, track, s.fraction, size);
        return out;
    default:
        break;
    }

    const qsizetype n = samples.size();
    const qreal column = w / n;
    // The points keep 2 points clear of each side: five samples at width 60 fall at 2, 16, 30, 44
    // and 58. A single sample goes in the middle, since n - 1 would be a division by zero.
    auto x = [&](qsizetype j) { return n > 1 ? (w - 4) * j / (n - 1) + 2 : w / 2; };
    // At height 24 with a plot scale of 50, the values 0, 25 and 50 fall at 22, 12 and 2. Negative
    // values are drawn as 0.
    auto y = [&](double v) { return (h - 2) - std::max(v, 0.0) * (h - 4) / s.plot; };

    QPainterPath line;
    QList<QPolygonF> average; // one polyline per run
    QPolygonF area;           // the current run's line, closed along the bottom when it ends
    QLinearGradient shade(0, 0, 0, h);
    shade.setColorAt(0, Shapes::withOpacity(accent, 0.48));
    shade.setColorAt(1, Shapes::withOpacity(accent, 0));
    const QBrush areaBrush(shade);

    // One outline per run rather than a strip per step: a fraction of the edges to fill.
    const auto closeArea = [&] {
        // A run of one point encloses nothing and is left to its start dot. In the styles other
        // than area the polygon stays empty, so the call does nothing.
        if (area.size() > 1) {
            area.append(QPointF(area.last().x(), h));
            area.append(QPointF(area.first().x(), h));
            QPainterPath shape;
            shape.addPolygon(area);
            shape.closeSubpath();
            out.append(filled(Role::AreaStrip, shape, areaBrush));
        }
        area.clear();
    };

    bool inRun = false;
    QPointF previous;
    double mean = 0;
    for (qsizetype j = 0; j < n; ++j) {
        const std::optional<double> &sample = samples.at(j);
        if (!present(sample)) {
            // A gap is not bridged: the next present sample opens a new subpath and restarts the
            // average.
            inRun = false;
            closeArea();
            continue;
        }
        const double v = *sample;
        const QPointF point(x(j), y(v));
        // The continue statements in here go on to the next sample, so the styles with one shape
        // per sample never reach the run handling below.
        switch (style.value()) {
        case MetricGraphStyle::Segments: {
            // A tenth of the column stays free on either side. The bar goes down to the bottom
            // edge while the scale's zero lies 2 points above it, so a zero sample still shows.
            const QRectF bar((j + 0.1) * column, point.y(), 0.8 * column, h - point.y());
            out.append(filled(Role::Bar, Shapes::continuousRoundedRect(bar, 1.5), accent));
            continue;
        }
        case MetricGraphStyle::Heat: {
            // 0 gives heat 1 and hue 0.35, a green; the full value scale gives hue 0, red. A
            // percentage of 50 falls between them at hue 0.175.
            const double heat = std::clamp(1 - v / s.value, 0.0, 1.0);
            const QRectF bar((j + 0.1) * column, 0.2 * h, 0.8 * column, 0.6 * h);
            out.append(filled(Role::Heat, Shapes::continuousRoundedRect(bar, 1.5),
                              QColor::fromHsvF(float(heat * 0.35), 0.8f, 0.94f)));
            continue;
        }
        case MetricGraphStyle::Dots:
            out.append(filled(Role::Dot, circle(point, 3.6), accent));
            continue;
        default:
            break;
        }

        if (!inRun) {
            inRun = true;
            mean = v;
            line.moveTo(point);
            // Collected in every line style, but only dual adds further points and draws it.
            average.append(QPolygonF{point});
            if (style == MetricGraphStyle::Area)
                area.append(point);
            out.append(filled(Role::StartDot, circle(point, 3), accent));
        } else {
            // Moves a quarter of the way to the new value: 40 followed by 80 gives 50, and another
            // 80 gives 57.5.
            mean = 0.25 * v + 0.75 * mean;
            switch (style.value()) {
            case MetricGraphStyle::Area:
                line.lineTo(point);
                area.append(point);
                break;
            case MetricGraphStyle::Wave: {
                // Both control points lie halfway across, each at the height of its own sample, so
                // the curve leaves and arrives level and does not overshoot either value.
                const qreal m = (previous.x() + point.x()) / 2;
                line.cubicTo(QPointF(m, previous.y()), QPointF(m, point.y()), point);
                break;
            }
            case MetricGraphStyle::Steps:
                // Holds the previous height up to the new sample's x, then goes straight to the
                // new height.
                line.lineTo(point.x(), previous.y());
                line.lineTo(point);
                break;
            case MetricGraphStyle::Dual:
                line.lineTo(point);
                average.last().append(QPointF(point.x(), y(mean)));
                break;
            default:
                line.lineTo(point);
                break;
            }
        }
        previous = point;
    }
    // The last sample is present, as drawable() requires, so the final run meets no gap that would
    // close it.
    closeArea();

    // Added after the walk, so the line is painted over the shaded areas and the start dots.
    if (!line.isEmpty())
        out.append(stroked(Role::Line, line, plainPen(accent, 1.5)));
    if (style == MetricGraphStyle::Dual) {
        QPainterPath dashes;
        // Each run begins its own pattern with a full dash, and all of them end up in one path and
        // one stroke.
        for (const QPolygonF &run : average)
            addDashes(dashes, run, 4, 2);
        if (!dashes.isEmpty())
            out.append(
                stroked(Role::Average, dashes, plainPen(Shapes::withOpacity(primary, 0.65), 1.3)));
    }
    return out;
}

void MetricSparkline::paint(QPainter &painter, const Drawing &shapes)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Each shape on its own: merged into one path, many small fills cost Qt's rasterizer more.
    for (const Shape &shape : shapes) {
        if (shape.stroke)
            painter.strokePath(shape.path, shape.pen);
        else
            painter.fillPath(shape.path, shape.brush);
    }
    painter.restore();
}

void MetricSparkline::draw(QPainter &painter, const QRectF &area, MetricGraphStyle style,
                           const QColor &accent, const Series &samples, bool percentage,
                           const QColor &primary)
{
    const Drawing list = shapes(style, accent, samples, percentage, area.size(), primary);
    if (list.isEmpty())
        return;
    // The shapes are laid out from the origin, so the offset belongs here and is undone for the
    // caller.
    painter.save();
    painter.translate(area.topLeft());
    paint(painter, list);
    painter.restore();
}

QString MetricSparkline::helpText(MetricGraphStyle style, bool percentage)
{
    if (style == MetricGraphStyle::Dual)
        return QStringLiteral("Reading and exponentially weighted average");
    if (percentage) {
        QString name = style.rawValue();
        // An empty name has no first character to change.
        if (!name.isEmpty())
            name[0] = name[0].toUpper();
        return name;
    }
    return QStringLiteral("Scaled to recent peak");
}

QColor MetricSparkline::primaryText(const KelvoThemePalette &palette)
{
    return palette.dark() ? QColor(Qt::white) : QColor(Qt::black);
}

MetricSparkline::MetricSparkline(MetricGraphStyle style, const QColor &accent,
                                 const Series &samples, bool percentage, QWidget *parent)
    : QWidget(parent), m_style(style), m_accent(accent), m_samples(samples),
      m_percentage(percentage)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setToolTip(helpText(m_style, m_percentage));
    // The text colour is read when painting, so a theme change needs no more than a repaint.
    connect(&ThemeContext::shared(), &ThemeContext::changed, this, qOverload<>(&QWidget::update));
}

void MetricSparkline::set(MetricGraphStyle style, const QColor &accent, const Series &samples,
                          bool percentage)
{
    // Equal input keeps the revision, and with it the cache key.
    if (style == m_style && accent == m_accent && samples == m_samples &&
        percentage == m_percentage)
        return;
    m_style = style;
    m_accent = accent;
    m_samples = samples;
    m_percentage = percentage;
    setToolTip(helpText(m_style, m_percentage));
    // Stands for all four inputs in the cache key; without it the key would stay the same after a
    // change and could bring back the old picture.
    ++m_revision;
    update();
}

void MetricSparkline::paintEvent(QPaintEvent *event)
{
    const QColor primary = primaryText(ThemeContext::shared().palette());
    QPainter target(this);
    // The primary colour comes from the theme and not from set(), so the revision does not cover
    // it and it is hashed as well.
    m_picture.paint(target, *this, qHashMulti(0, m_revision, primary.rgba()), [&](QPainter &p) {
        draw(p, QRectF(rect()), m_style, m_accent, m_samples, m_percentage, primary);
    }, event->region());
}

} // namespace kelvo
