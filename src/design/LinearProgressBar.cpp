#include "design/LinearProgressBar.h"

#include "design/Shapes.h"
#include "design/ThemeContext.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace kelvo {

LinearProgressBar::LinearProgressBar(QWidget *parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(QStringLiteral("Progress"));
    connect(&ThemeContext::shared(), &ThemeContext::changed, this, qOverload<>(&QWidget::update));
}

void LinearProgressBar::setValue(double fraction)
{
    const double clamped = std::isnan(fraction) ? 0 : std::clamp(fraction, 0.0, 1.0);
    if (clamped == m_value)
        return;
    m_value = clamped;
    update();
}

QSize LinearProgressBar::sizeHint() const
{
    return {200, int(kHeight)};
}
QSize LinearProgressBar::minimumSizeHint() const
{
    return {40, int(kHeight)};
}

void LinearProgressBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const KelvoThemePalette palette = ThemeContext::shared().palette();
    const QRectF track(0, (height() - kHeight) / 2, width(), kHeight);
    p.fillPath(Shapes::capsule(track), Shapes::withOpacity(palette.ink, 0.12));
    if (m_value <= 0)
        return;
    QRectF bar = track;
    bar.setWidth(std::max(kHeight, track.width() * m_value));
    p.fillPath(Shapes::capsule(bar), palette.accent);
}

} // namespace kelvo
