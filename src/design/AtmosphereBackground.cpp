#include "design/AtmosphereBackground.h"

#include "core/services/KelvoRenderGate.h"
#include "design/LayerCacheEffect.h"
#include "design/Shapes.h"
#include "platform/Accessibility.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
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

    m_settle.setSingleShot(true);
    m_settle.setInterval(kSettleMs);
    connect(&m_settle, &QTimer::timeout, this, [this] {
        m_stale = {};
        m_still = {};
        m_clouds = {};
        update();
    });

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
    m_sceneTime = -1;
    m_still = {};
    m_stale = {};
    m_clouds = {};
    m_puffs.clear();
    m_settle.stop();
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
    // Only what the weather left and where it goes now. A puff moves a few points a second,
    // so most ticks move none or a few of them by a pixel: only those are drawn again.
    const QRect whole = rect();
    const qreal dpr = devicePixelRatioF();
    QRegion dirty;
    QList<QRect> puffs;
    QRect rows;
    for (const atmosphere::Shape &shape : weatherScene()) {
        if (shape.role == atmosphere::Role::Cloud && shape.index >= 0) {
            const QRect covered = puffPlace(shape, dpr).covered;
            const qsizetype i = puffs.size();
            if (i >= m_puffRects.size() || m_puffRects[i] != covered) {
                dirty += covered;
                if (i < m_puffRects.size()) {
                    dirty += m_puffRects[i];
                }
            }
            puffs.append(covered);
        } else {
            // Rain, snow, leaves and streaks are small shapes all over: the rows they cross.
            // (Hundreds of small boxes cost Qt more than the rows.)
            const qreal pad = shape.lineWidth + 2;
            rows |= shape.transform.mapRect(shape.path.controlPointRect())
                        .adjusted(-pad, -pad, pad, pad)
                        .toAlignedRect();
        }
    }
    for (const QRect &band : {rows, m_weatherRows}) {
        if (!band.isEmpty()) {
            dirty += QRect(whole.left(), band.top(), whole.width(), band.height());
        }
    }
    m_puffRects = puffs;
    m_weatherRows = rows;
    dirty &= whole;
    // Painted now, as a backdrop frame: the widgets laid over it copy their pictures.
    LayerCacheEffect::repaintBackdrop(this, dirty);
}

AtmosphereBackground::PuffPlace AtmosphereBackground::puffPlace(const atmosphere::Shape &puff,
                                                                qreal dpr)
{
    const QTransform place = QTransform::fromTranslate(puff.transform.dx(), puff.transform.dy());
    const QTransform form = puff.transform * place.inverted();
    PuffPlace out;
    out.bounds = form.mapRect(puff.path.controlPointRect());
    const QPointF at = place.map(out.bounds.topLeft()) * dpr;
    out.at = QPointF(qRound(at.x()), qRound(at.y())) / dpr;
    const QSize pixels = (out.bounds.size() * dpr).toSize() + QSize(1, 1);
    out.covered = QRectF(out.at, QSizeF(pixels) / dpr).toAlignedRect();
    return out;
}

const atmosphere::Scene &AtmosphereBackground::weatherScene()
{
    if (m_sceneTime != m_frameTime || m_sceneSize != size()) {
        m_scene = atmosphere::weatherLayer(m_palette, m_weather, m_frameTime, size());
        m_sceneTime = m_frameTime;
        m_sceneSize = size();
    }
    return m_scene;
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
    // The layer for the new size is drawn once the size settles; meanwhile the last one is
    // drawn scaled, so a live resize does not redraw the landscape at every step.
    if (!m_still.isNull()) {
        m_stale = m_still;
    }
    m_still = {};
    m_clouds = {};
    m_puffRects.clear();
    m_weatherRows = rect();
    if (!m_stale.isNull()) {
        m_settle.start();
    }
}

const QImage &AtmosphereBackground::puffImage(const atmosphere::Shape &shape, const QRectF &bounds,
                                              qreal dpr)
{
    // The puff without its place, drawn once per scene into an image.
    const QTransform form =
        shape.transform * QTransform::fromTranslate(-shape.transform.dx(), -shape.transform.dy());
    if (m_puffs.size() <= shape.index) {
        m_puffs.resize(shape.index + 1);
    }
    QImage &puff = m_puffs[shape.index];
    if (puff.isNull() || puff.devicePixelRatio() != dpr) {
        puff = QImage((bounds.size() * dpr).toSize() + QSize(1, 1),
                      QImage::Format_ARGB32_Premultiplied);
        puff.setDevicePixelRatio(dpr);
        puff.fill(Qt::transparent);
        QPainter painter(&puff);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.translate(-bounds.topLeft());
        painter.setTransform(form, true);
        painter.fillPath(shape.path, shape.paint.brush());
    }
    return puff;
}

void AtmosphereBackground::updateClouds(const atmosphere::Scene &weather, qreal dpr)
{
    QList<const atmosphere::Shape *> shapes;
    QList<PuffPlace> places;
    for (const atmosphere::Shape &shape : weather) {
        if (shape.role == atmosphere::Role::Cloud && shape.index >= 0) {
            shapes.append(&shape);
            places.append(puffPlace(shape, dpr));
        }
    }
    QRegion redraw;
    if (m_clouds.isNull() || m_clouds.size() != m_still.size() ||
        m_clouds.devicePixelRatio() != dpr || m_cloudPlaces.size() != places.size()) {
        m_clouds = QPixmap(m_still.size());
        m_clouds.setDevicePixelRatio(dpr);
        redraw = rect();
    } else {
        for (qsizetype i = 0; i < places.size(); ++i) {
            if (places[i].at != m_cloudPlaces[i].at) {
                redraw += places[i].covered;
                redraw += m_cloudPlaces[i].covered;
            }
        }
    }
    m_cloudPlaces = places;
    if (redraw.isEmpty()) {
        return;
    }
    // Offscreen, each area under a clip of its own rectangle: copied in place.
    QPainter layer(&m_clouds);
    const QRegion areas = redraw & rect();
    for (const QRect &area : areas) {
        layer.setClipRect(area);
        layer.drawPixmap(0, 0, m_still);
        for (qsizetype i = 0; i < places.size(); ++i) {
            if (places[i].covered.intersects(area)) {
                layer.drawImage(places[i].at, puffImage(*shapes[i], places[i].bounds, dpr));
            }
        }
    }
}

void AtmosphereBackground::paintWeather(QPainter &p, const atmosphere::Scene &weather,
                                        const QRegion &dirty, bool withPuffs)
{
    using atmosphere::Role;
    const qreal dpr = devicePixelRatioF();
    atmosphere::Scene rest;
    for (const atmosphere::Shape &shape : weather) {
        if (shape.role == Role::Cloud && shape.index >= 0) {
            if (!withPuffs) {
                continue;
            }
            const PuffPlace place = puffPlace(shape, dpr);
            Shapes::copyWithin(p, place.at, puffImage(shape, place.bounds, dpr), dirty);
        } else if (shape.role == Role::StormStreaks) {
            // One cosmetic pen for all streaks: plain lines, not a stroked outline.
            QList<QLineF> lines;
            lines.reserve(shape.path.elementCount() / 2);
            for (int i = 0; i + 1 < shape.path.elementCount(); i += 2) {
                lines.append(QLineF(shape.path.elementAt(i), shape.path.elementAt(i + 1)));
            }
            QPen pen(shape.paint.brush(), shape.lineWidth, Qt::SolidLine, Qt::FlatCap);
            pen.setCosmetic(true);
            p.save();
            p.setRenderHint(QPainter::Antialiasing);
            p.setTransform(shape.transform, true);
            p.setPen(pen);
            // A few at a time: Qt's raster engine hands a draw of many scanline spans to its
            // thread pool, which costs more than these lines.
            constexpr qsizetype kBatch = 3;
            for (qsizetype i = 0; i < lines.size(); i += kBatch) {
                p.drawLines(lines.constData() + i, int(std::min(kBatch, lines.size() - i)));
            }
            p.restore();
        } else {
            rest.append(shape);
        }
    }
    atmosphere::paint(p, rest);
}

void AtmosphereBackground::paintEvent(QPaintEvent *event)
{
    const QSizeF size = this->size();
    if (size.isEmpty())
        return;
    const qreal dpr = devicePixelRatioF();
    QPainter p(this);
    if (!m_stale.isNull() && m_settle.isActive()) {
        p.drawPixmap(rect(), m_stale);
        paintWeather(p, weatherScene(), event->region(), true);
    } else {
        if (m_still.isNull() || m_still.devicePixelRatio() != dpr) {
            m_stale = {};
            m_still = QPixmap((size * dpr).toSize());
            m_still.setDevicePixelRatio(dpr);
            // Opaque: the sky covers every pixel, and an opaque layer is copied, not blended.
            m_still.fill(m_palette.skyTop.rgb());
            QPainter still(&m_still);
            atmosphere::paint(still, atmosphere::sky(m_palette, size));
            atmosphere::paint(still, atmosphere::stillScene(m_palette, m_weather, m_isDay, size));
        }
        // Where shapes cross the whole window every frame (storm streaks over the puffs), the
        // sky with its cloud puffs is kept as one layer, drawn again only where a puff moved.
        // Where the puffs alone move, what a frame draws is where they moved anyway.
        const atmosphere::Scene &weather = weatherScene();
        const bool layered = std::any_of(weather.begin(), weather.end(), [](const auto &shape) {
            return shape.role != atmosphere::Role::Cloud || shape.index < 0;
        });
        if (layered) {
            updateClouds(weather, dpr);
        } else {
            m_clouds = {};
        }
        const QPixmap &sky = layered ? m_clouds : m_still;
        Shapes::copyWithin(p, QPointF(0, 0), sky, event->region());
        paintWeather(p, weather, event->region(), !layered);
    }
    if (!m_fadingOut.isNull()) {
        p.setOpacity(m_fade.currentValue().toDouble());
        p.drawPixmap(0, 0, m_fadingOut);
    }
    ++m_framesPainted;
}

} // namespace kelvo
