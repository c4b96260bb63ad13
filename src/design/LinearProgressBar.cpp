/*
 * Draws a slim rounded track with either a filled part or a moving segment on it. setValue() and
 * setIndeterminate() change the state and ask for a repaint, and paintEvent() reads that state.
 * Both of them, and showing or hiding the bar, go through updateSweep(), the one place that starts
 * or stops the timer. Its ticks advance the phase, which paintEvent() turns into the segment's
 * position.
 */
#include "design/LinearProgressBar.h"

#include "design/Shapes.h"
#include "design/ThemeContext.h"
#include "platform/Accessibility.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace kelvo {

namespace {
// One sweep across the track takes this many frames (1.5 s at 30 frames a second).
constexpr int kSweepSteps = 45;
} // namespace

LinearProgressBar::LinearProgressBar(QWidget *parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(QStringLiteral("Progress"));
    connect(&ThemeContext::shared(), &ThemeContext::changed, this, qOverload<>(&QWidget::update));
    m_sweep.setInterval(1000 / 30);
    connect(&m_sweep, &QTimer::timeout, this, [this] {
        m_phase = (m_phase + 1) % kSweepSteps;
        update();
    });
}

void LinearProgressBar::setValue(double fraction)
{
    // std::clamp would hand NaN back, since every comparison with it is false, so it becomes 0
    // first.
    const double clamped = std::isnan(fraction) ? 0 : std::clamp(fraction, 0.0, 1.0);
    // An equal value still goes through in the indeterminate state, because it has to end that
    // state.
    if (clamped == m_value && !m_indeterminate)
        return;
    m_value = clamped;
    m_indeterminate = false;
    updateSweep();
    update();
}

void LinearProgressBar::setIndeterminate(bool indeterminate)
{
    if (indeterminate == m_indeterminate)
        return;
    m_indeterminate = indeterminate;
    // 45 / 2 gives 22, near the middle; phase 0 would put the segment just outside the track.
    m_phase = kSweepSteps / 2; // the first frame already shows the segment
    updateSweep();
    update();
}

void LinearProgressBar::updateSweep()
{
    // Only while on show: a hidden bar costs nothing.
    const bool run = m_indeterminate && isVisible() && !Accessibility::shared().reduceMotion();
    // A running timer is left alone: start() would begin its interval again and delay the next
    // step.
    if (run && !m_sweep.isActive()) {
        m_sweep.start();
    } else if (!run) {
        m_sweep.stop();
    }
}

void LinearProgressBar::showEvent(QShowEvent *)
{
    updateSweep();
}

void LinearProgressBar::hideEvent(QHideEvent *)
{
    updateSweep();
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
        // A third of the track, entering on the leading edge and leaving on the trailing one.
        const qreal segment = track.width() / 3;
        const qreal travel = track.width() + segment;
        // On a 300 point track the segment is 100 and the travel 400: phase 0 starts at -100,
        // phase 22 at about 96 and phase 44 at about 291, then it wraps. With the timer stopped it
        // rests centred, at 100.
        const qreal start = m_sweep.isActive() ? travel * m_phase / kSweepSteps - segment
                                               : (track.width() - segment) / 2;
        QRectF bar(track.left() + start, track.top(), segment, kHeight);
        bar = bar.intersected(track);
        if (bar.width() > 0) {
            p.setClipPath(Shapes::capsule(track));
            p.fillPath(Shapes::capsule(bar), palette.accent);
        }
        return;
    }
    if (m_value <= 0)
        return;
    QRectF bar = track;
    // Anything above 0 is at least as wide as the bar is high: 1% of 200 points would be 2, drawn
    // as 6.
    bar.setWidth(std::max(kHeight, track.width() * m_value));
    p.fillPath(Shapes::capsule(bar), palette.accent);
}

} // namespace kelvo
