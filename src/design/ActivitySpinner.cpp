/*
 * Paints a ring of fading spokes and moves the strongest one on by one place per timer tick. The
 * timer changes only m_step and asks for a repaint, and painting derives each spoke's opacity from
 * it. Show and hide events start and stop the timer, so a hidden spinner costs no wake-ups.
 */
#include "design/ActivitySpinner.h"

#include "design/Shapes.h"
#include "design/ThemeContext.h"

#include <QPainter>

namespace kelvo {

namespace {
constexpr int kSpokes = 12;
}

ActivitySpinner::ActivitySpinner(QWidget *parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(QStringLiteral("In progress"));
    // Integer division gives 83 ms, so a full turn takes 996 ms.
    m_timer.setInterval(1000 / kSpokes);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        m_step = (m_step + 1) % kSpokes;
        update();
    });
    connect(&ThemeContext::shared(), &ThemeContext::changed, this, qOverload<>(&QWidget::update));
}

void ActivitySpinner::showEvent(QShowEvent *)
{
    m_timer.start();
}
void ActivitySpinner::hideEvent(QHideEvent *)
{
    m_timer.stop();
}

void ActivitySpinner::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor base =
        ThemeContext::shared().palette().dark() ? QColor(Qt::white) : QColor(Qt::black);
    const qreal side = std::min(width(), height());
    p.translate(width() / 2.0, height() / 2.0);
    const qreal outer = side / 2 - 0.5;
    const qreal inner = outer * 0.5;
    const qreal thickness = side / 9;
    for (int i = 0; i < kSpokes; ++i) {
        // The leading spoke is darkest; the ones behind it fade.
        const int age = (m_step - i + kSpokes) % kSpokes;
        // With m_step 2, spoke 2 has age 0 and opacity 0.75, spoke 1 has 0.70, and spoke 3 has age
        // 11 and 0.20.
        QPen pen(Shapes::withOpacity(base, 0.75 - age * 0.05), thickness, Qt::SolidLine,
                 Qt::RoundCap);
        p.setPen(pen);
        p.save();
        p.rotate(i * 360.0 / kSpokes);
        // The round cap adds half the thickness beyond the end point, so the line stops that much
        // short of the outer radius.
        p.drawLine(QPointF(0, -inner), QPointF(0, -outer + thickness / 2));
        p.restore();
    }
}

} // namespace kelvo
