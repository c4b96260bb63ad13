#include "design/LinearProgressBar.h"

#include "design/Shapes.h"
#include "design/ThemeContext.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace kelvo {

namespace {
// One sweep of the indeterminate segment takes this many timer steps.
constexpr int kSweepSteps = 50;
} // namespace

LinearProgressBar::LinearProgressBar(QWidget *parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(QStringLiteral("Progress"));
    connect(&ThemeContext::shared(), &ThemeContext::changed, this, qOverload<>(&QWidget::update));
    m_sweep.setInterval(30);
    connect(&m_sweep, &QTimer::timeout, this, [this] {
        m_phase = (m_phase + 1) % kSweepSteps;
        update();
    });
}

void LinearProgressBar::setIndeterminate(bool on)
{
    if (on == m_indeterminate)
        return;
    m_indeterminate = on;
    m_phase = 0;
    syncTimer();
    update();
}

void LinearProgressBar::syncTimer()
{
    if (m_indeterminate && isVisible())
        m_sweep.start();
    else
        m_sweep.stop();
}

void LinearProgressBar::showEvent(QShowEvent *)
{
    syncTimer();
}

void LinearProgressBar::hideEvent(QHideEvent *)
{
    syncTimer();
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
    if (m_indeterminate) {
        // A segment of a third of the track, entering at the leading edge and leaving at the
        // trailing one.
        const qreal segment = track.width() / 3;
        const qreal x = -segment + (track.width() + segment) * m_phase / kSweepSteps;
        const QRectF bar = QRectF(x, track.top(), segment, kHeight).intersected(track);
        if (bar.width() > 0) {
            p.setClipPath(Shapes::capsule(track));
            p.fillPath(Shapes::capsule(bar), palette.accent);
        }
        return;
    }
    if (m_value <= 0)
        return;
    QRectF bar = track;
    bar.setWidth(std::max(kHeight, track.width() * m_value));
    p.fillPath(Shapes::capsule(bar), palette.accent);
}

} // namespace kelvo
