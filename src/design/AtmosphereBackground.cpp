#include "design/AtmosphereBackground.h"

#include "core/services/KelvoRenderGate.h"
#include "platform/Accessibility.h"

#include <QEvent>
#include <QPainter>

#include <cmath>

namespace kelvo {

AtmosphereBackground::AtmosphereBackground(KelvoRenderGate *gate, QWidget *parent)
    : QWidget(parent), m_gate(gate ? gate : &KelvoRenderGate::shared()),
      m_palette(KelvoThemePalette::palette(WeatherTheme::Clear, true)),
      m_clock([] { return QDateTime::currentDateTimeUtc(); })
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &AtmosphereBackground::tick);
    connect(m_gate, &KelvoRenderGate::changed, this, &AtmosphereBackground::reschedule);
    connect(m_gate, &KelvoRenderGate::conservePowerChanged, this,
            &AtmosphereBackground::reschedule);
    connect(&Accessibility::shared(), &Accessibility::changed, this,
            &AtmosphereBackground::reschedule);
    m_frameTime = atmosphere::weatherTime(m_clock(), reduced());

    m_fade.setDuration(550);
    QEasingCurve easeInOut(QEasingCurve::BezierSpline);
    easeInOut.addCubicBezierSegment(QPointF(0.42, 0), QPointF(0.58, 1), QPointF(1, 1));
    m_fade.setEasingCurve(easeInOut);
    m_fade.setStartValue(1.0);
    m_fade.setEndValue(0.0);
    connect(&m_fade, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    connect(&m_fade, &QVariantAnimation::finished, this, [this] {
        m_fadingOut = {};
        update();
    });
}

bool AtmosphereBackground::isFading() const
{
    return m_fade.state() == QAbstractAnimation::Running;
}

bool AtmosphereBackground::reduced() const
{
    return Accessibility::shared().reduceMotion();
}

void AtmosphereBackground::setScene(const KelvoThemePalette &palette, WeatherTheme weather,
                                    bool isDay, bool animate)
{
    m_fade.stop();
    m_fadingOut = {};
    if (animate && !reduced() && isVisible() && !size().isEmpty()) {
        // The scene as it shows now, weather included, fades out over the new one.
        m_fadingOut = grab();
        m_fade.start();
    }
    m_palette = palette;
    m_weather = weather;
    m_isDay = isDay;
    m_still = {};
    reschedule();
    update();
}

void AtmosphereBackground::setClock(std::function<QDateTime()> clock)
{
    m_clock = std::move(clock);
    m_frameTime = atmosphere::weatherTime(m_clock(), reduced());
    update();
}

int AtmosphereBackground::wantedIntervalMs() const
{
    const bool conserve = m_gate && m_gate->conservePower();
    return int(std::ceil(atmosphere::minimumFrameInterval(m_weather, conserve) * 1000 - 1e-9));
}

void AtmosphereBackground::reschedule()
{
    const bool allowed = m_gate && m_gate->atmosphereEnabled();
    if (reduced()) {
        // Still: the frame of time 0.
        m_timer.stop();
        if (m_frameTime != 0) {
            m_frameTime = 0;
            update();
        }
        return;
    }
    if (!allowed || !onScreen()) {
        // Paused: the last frame stays.
        m_timer.stop();
        return;
    }
    m_timer.setInterval(wantedIntervalMs());
    if (!m_timer.isActive()) {
        m_timer.start();
        tick();
    }
}

void AtmosphereBackground::tick()
{
    m_frameTime = atmosphere::weatherTime(m_clock(), reduced());
    update();
}

bool AtmosphereBackground::onScreen() const
{
    if (!m_shown || !isVisible())
        return false;
    const QWidget *top = window();
    if (top->isMinimized())
        return false;
    const QWindow *handle = top->windowHandle();
    return !handle || handle->isExposed();
}

// A minimised or covered window stays "visible" to Qt: its state changes and expose events say
// when the weather may run again.
void AtmosphereBackground::watchWindow()
{
    QWidget *top = window();
    if (top != m_watchedWindow) {
        if (m_watchedWindow)
            m_watchedWindow->removeEventFilter(this);
        m_watchedWindow = top;
        top->installEventFilter(this);
    }
    QWindow *handle = top->windowHandle();
    if (handle != m_watchedHandle) {
        if (m_watchedHandle)
            m_watchedHandle->removeEventFilter(this);
        m_watchedHandle = handle;
        if (handle)
            handle->installEventFilter(this);
    }
}

bool AtmosphereBackground::eventFilter(QObject *watched, QEvent *event)
{
    const bool ours = watched == m_watchedWindow || watched == m_watchedHandle;
    if (ours && (event->type() == QEvent::WindowStateChange || event->type() == QEvent::Expose))
        reschedule();
    return QWidget::eventFilter(watched, event);
}

void AtmosphereBackground::showEvent(QShowEvent *)
{
    m_shown = true;
    watchWindow();
    reschedule();
}
void AtmosphereBackground::hideEvent(QHideEvent *)
{
    // Also when the window system hides the window (minimised): Qt still calls it visible.
    m_shown = false;
    m_timer.stop();
}

void AtmosphereBackground::resizeEvent(QResizeEvent *)
{
    m_still = {};
}

void AtmosphereBackground::paintEvent(QPaintEvent *)
{
    const QSizeF size = this->size();
    if (size.isEmpty())
        return;
    const qreal dpr = devicePixelRatioF();
    if (m_still.isNull() || m_still.devicePixelRatio() != dpr) {
        m_still = QPixmap((size * dpr).toSize());
        m_still.setDevicePixelRatio(dpr);
        m_still.fill(Qt::transparent);
        QPainter still(&m_still);
        atmosphere::paint(still, atmosphere::sky(m_palette, size));
        atmosphere::paint(still, atmosphere::stillScene(m_palette, m_weather, m_isDay, size));
    }
    QPainter p(this);
    p.drawPixmap(0, 0, m_still);
    atmosphere::paint(p, atmosphere::weatherLayer(m_palette, m_weather, m_frameTime, size));
    if (!m_fadingOut.isNull()) {
        p.setOpacity(m_fade.currentValue().toDouble());
        p.drawPixmap(0, 0, m_fadingOut);
    }
    ++m_framesPainted;
}

} // namespace kelvo
