#pragma once

#include "core/models/MetricGraphStyle.h"
#include "design/KelvoThemePalette.h"
#include "design/PaintCache.h"

#include <QBrush>
#include <QColor>
#include <QList>
#include <QPainterPath>
#include <QPen>
#include <QSizeF>
#include <QWidget>

#include <optional>

class QPainter;

namespace kelvo {

// The recent history of one live reading as a small graph in one of the eleven graph styles.
// No state and no interaction but its tooltip; it fills whatever size it is given. The drawing
// is plain data (shapes()) that paint() puts on screen, so it can be checked without pixels.
class MetricSparkline : public QWidget
{
    Q_OBJECT
public:
    // Oldest first; nothing marks a missing reading.
    using Series = QList<std::optional<double>>;

    struct Scales
    {
        // The largest present, finite sample.
        std::optional<double> peak;
        // max(1, peak): the vertical scale of the walking styles, percentages included.
        double plot = 1;
        // 100 for a percentage, else the plot scale: what fraction and heat measure against.
        double value = 1;
        // The last sample against the value scale, limited to 0…1.
        double fraction = 0;
    };

    struct Shape
    {
        enum class Role {
            Track,     // bar, ring, gauge: the pale full-scale shape
            Reading,   // bar, ring, gauge: the reading
            Needle,    // gauge
            Bar,       // segments: one per sample
            Heat,      // heat: one per sample
            Dot,       // dots: one per sample
            StartDot,  // line styles: the first point of every run
            AreaStrip, // area: the shaded area under each run of the line
            Line,      // line styles: the stroked path of every run
            Average,   // dual: the dashed running average
        };
        Role role = Role::Line;
        QPainterPath path;
        // Stroked with `pen`, else filled with `brush`.
        bool stroke = false;
        QPen pen;
        QBrush brush;
    };
    using Drawing = QList<Shape>;

    static Scales scales(const Series &samples, bool percentage);
    // Whether anything is drawn: both sides above 4 points and a present, finite last sample.
    static bool drawable(QSizeF size, const Series &samples);
    // What to paint in a `size` area with its origin at the top-left, back to front. `primary`
    // is the primary text colour, which draws the dashed average.
    static Drawing shapes(MetricGraphStyle style, const QColor &accent, const Series &samples,
                          bool percentage, QSizeF size, const QColor &primary);
    static void paint(QPainter &painter, const Drawing &shapes);
    // shapes() for `area`'s size, painted at its top-left corner.
    static void draw(QPainter &painter, const QRectF &area, MetricGraphStyle style,
                     const QColor &accent, const Series &samples, bool percentage,
                     const QColor &primary);

    // "Reading and exponentially weighted average" for dual; else the style's capitalised name
    // for a percentage; else "Scaled to recent peak".
    static QString helpText(MetricGraphStyle style, bool percentage);
    // The palette's colour scheme's primary text colour.
    static QColor primaryText(const KelvoThemePalette &palette);

    MetricSparkline(MetricGraphStyle style, const QColor &accent, const Series &samples,
                    bool percentage, QWidget *parent = nullptr);

    MetricGraphStyle style() const { return m_style; }
    QColor accent() const { return m_accent; }
    const Series &samples() const { return m_samples; }
    bool percentage() const { return m_percentage; }
    // Repaints only when something changed.
    void set(MetricGraphStyle style, const QColor &accent, const Series &samples, bool percentage);

    QSize sizeHint() const override { return {60, 24}; }
    QSize minimumSizeHint() const override { return {0, 0}; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    MetricGraphStyle m_style;
    QColor m_accent;
    Series m_samples;
    bool m_percentage;
    // The graph's picture: the backdrop moving behind it repaints it far more often than a
    // reading changes it.
    PaintCache m_picture;
    size_t m_revision = 0; // counts set()'s changes
};

} // namespace kelvo
