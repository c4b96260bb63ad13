#pragma once

#include "core/models/WeatherTheme.h"
#include "design/AtmosphereGeometry.h"
#include "design/KelvoThemePalette.h"

#include <QDateTime>
#include <QPixmap>
#include <QPointer>
#include <QRegion>
#include <QTimer>
#include <QVariantAnimation>
#include <QWidget>
#include <QWindow>

#include <functional>

namespace kelvo {

class KelvoRenderGate;

// The landscape backdrop behind the main window and the menu-bar panel: the sky and still
// landscape (painted once per size and scene) under the moving weather layer. The weather
// advances at the frame interval the render gate allows, stops while the app is inactive and
// stands still at its first frame under Reduce Motion. Purely decorative: no input, no focus.
class AtmosphereBackground : public QWidget
{
    Q_OBJECT
public:
    explicit AtmosphereBackground(KelvoRenderGate *gate = nullptr, QWidget *parent = nullptr);

    // With `animate`, the old scene fades into the new one over 0.55 seconds (ease in and out),
    // except under Reduce Motion, where it swaps at once.
    void setScene(const KelvoThemePalette &palette, WeatherTheme weather, bool isDay,
                  bool animate = false);
    bool isFading() const;
    WeatherTheme weather() const { return m_weather; }
    bool isDay() const { return m_isDay; }

    // Whether the weather layer is advancing, and its frame interval in milliseconds.
    bool isAnimating() const { return m_timer.isActive(); }
    int frameIntervalMs() const { return m_timer.interval(); }
    // The time the weather layer shows (seconds since the reference date; 0 under Reduce Motion).
    double frameTime() const { return m_frameTime; }
    int framesPainted() const { return m_framesPainted; }

    // Where "now" comes from (tests fix it).
    void setClock(std::function<QDateTime()> clock);

    // While a resize goes on, the previous still layer is drawn scaled; the layer for the new
    // size is drawn once the size has stayed for a moment.
    bool isSettlingSize() const { return m_settle.isActive(); }
    static constexpr int kSettleMs = 150;

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;
    void showEvent(QShowEvent *) override;
    void hideEvent(QHideEvent *) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void reschedule();
    // Shown, and its window neither minimised nor covered up.
    bool onScreen() const;
    void watchWindow();
    int wantedIntervalMs() const;
    void tick();
    bool reduced() const;
    // The weather over the sky; the cloud puffs too `withPuffs` (else they are in m_clouds).
    void paintWeather(QPainter &painter, const atmosphere::Scene &weather, const QRegion &dirty,
                      bool withPuffs);
    const QImage &puffImage(const atmosphere::Shape &shape, const QRectF &bounds, qreal dpr);
    // Draws m_clouds again where a puff moved since the last frame.
    void updateClouds(const atmosphere::Scene &weather, qreal dpr);
    // The weather layer at the frame time, made once per frame for its region and its paint.
    const atmosphere::Scene &weatherScene();
    // Where a cloud puff's picture goes: its bounds without its place, and its place on a
    // device pixel.
    struct PuffPlace
    {
        QRectF bounds;
        QPointF at;
        QRect covered;
    };
    static PuffPlace puffPlace(const atmosphere::Shape &puff, qreal dpr);

    QPointer<KelvoRenderGate> m_gate;
    bool m_shown = false;
    QPointer<QWidget> m_watchedWindow;
    QPointer<QWindow> m_watchedHandle;
    KelvoThemePalette m_palette;
    WeatherTheme m_weather = WeatherTheme::Clear;
    bool m_isDay = true;
    QTimer m_timer;
    std::function<QDateTime()> m_clock;
    double m_frameTime = 0;
    int m_framesPainted = 0;
    QPixmap m_still;              // sky and landscape for the current size and scene, opaque
    QPixmap m_clouds;             // the still layer with the cloud puffs over it, opaque
    QList<PuffPlace> m_cloudPlaces; // where m_clouds has each puff
    QPixmap m_stale;     // the still layer of the size before, drawn scaled while resizing
    QPixmap m_fadingOut; // the previous scene while it fades
    QVariantAnimation m_fade;
    QTimer m_settle;
    // What the last frame's weather covered: each puff's picture, and the rows the other
    // shapes (rain, snow, leaves, streaks) crossed.
    QList<QRect> m_puffRects;
    QRect m_weatherRows;
    atmosphere::Scene m_scene;
    double m_sceneTime = -1;
    QSize m_sceneSize;
    // Each cloud puff of the scene drawn once; only its place changes from frame to frame.
    QList<QImage> m_puffs;
};

} // namespace kelvo
