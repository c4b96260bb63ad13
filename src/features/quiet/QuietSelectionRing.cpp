/*
 * Draws a progress ring with the count in its middle. setCount works out the target fraction, then
 * starts the animation or jumps; each animation step stores its value in m_shown and asks for a
 * repaint. m_target is thus where the arc will end and m_shown where it is now, while the number
 * in the middle changes at once.
 */
#include "features/quiet/QuietSelectionRing.h"

#include "design/Fonts.h"
#include "design/Shapes.h"
#include "design/TextStyle.h"
#include "design/ThemeContext.h"

#include <QFontMetricsF>
#include <QPainter>

namespace kelvo {

QuietSelectionRing::QuietSelectionRing(QWidget *parent) : QWidget(parent)
{
    setFixedSize(kSize, kSize);
    m_animation.setDuration(kAnimationMs);
    m_animation.setEasingCurve(QEasingCurve::OutCubic);
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_shown = value.toReal();
        update();
    });
    connect(&ThemeContext::shared(), &ThemeContext::changed, this, qOverload<>(&QWidget::update));
}

void QuietSelectionRing::setCount(int count, int total, bool animate)
{
    // A total of zero gives an empty ring instead of a division by zero; 5 of 20 gives 0.25.
    const qreal target = total > 0 ? qreal(count) / qreal(total) : 0;
    const bool changed = count != m_count || target != m_target;
    m_count = count;
    setAccessibleName(QString::number(count) + QStringLiteral(" selected"));
    // Repeating the same values leaves a running animation alone instead of starting it afresh.
    if (!changed) {
        return;
    }
    m_target = target;
    m_animation.stop();
    if (animate) {
        // Starting from the fraction now on screen lets a count that arrives mid-animation carry
        // on without a jump.
        m_animation.setStartValue(m_shown);
        m_animation.setEndValue(target);
        m_animation.start();
    } else {
        m_shown = target;
    }
    update();
}

void QuietSelectionRing::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const KelvoThemePalette palette = ThemeContext::shared().palette();
    // A pen is centred on its path, so the circle is drawn in by half the line, 3.5 on each side,
    // to keep the whole stroke inside the widget.
    const qreal half = kLineWidth / 2;
    const QRectF circle = QRectF(rect()).adjusted(half, half, -half, -half);

    p.setPen(QPen(Shapes::withOpacity(Qt::white, 0.16), kLineWidth, Qt::SolidLine, Qt::FlatCap));
    p.drawEllipse(circle);
    // Skipped at zero, where the round caps could still leave a dot. A fraction of 0.25 spans 0.25
    // * 360 * 16 = 1440 units, negated to run clockwise.
    if (m_shown > 0) {
        p.setPen(QPen(palette.accent, kLineWidth, Qt::SolidLine, Qt::RoundCap));
        // From twelve o'clock, clockwise (Qt counts angles anticlockwise in 1/16 degrees).
        p.drawArc(circle, 90 * 16, -int(std::round(m_shown * 360 * 16)));
    }

    const QFont number = Fonts::system(28, QFont::Bold);
    const QFont caption = TextStyle::caption();
    const QFontMetricsF numberMetrics(number);
    const QFontMetricsF captionMetrics(caption);
    const qreal height = numberMetrics.height() + captionMetrics.height();
    // The number and the caption are centred as one block, not each on its own.
    qreal y = (kSize - height) / 2;
    p.setPen(palette.ink);
    p.setFont(number);
    p.drawText(QRectF(0, y, kSize, numberMetrics.height()), Qt::AlignCenter,
               QString::number(m_count));
    y += numberMetrics.height();
    p.setFont(caption);
    p.drawText(QRectF(0, y, kSize, captionMetrics.height()), Qt::AlignCenter,
               QStringLiteral("selected"));
}

} // namespace kelvo
