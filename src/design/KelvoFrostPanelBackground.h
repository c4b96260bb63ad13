#pragma once

#include "design/KelvoThemePalette.h"

#include <QImage>
#include <QMargins>
#include <QPointer>
#include <QRegion>
#include <QWidget>

namespace kelvo {

// The frosted panel behind cards, rows and lists: a translucent gradient of the palette's
// frostTint in a rounded rectangle (radius 18, continuous corners) with a hairline gradient
// edge and a soft shadow in mound. Opaque under Reduce Transparency or increased contrast.
class KelvoFrostPanelBackground : public QWidget
{
    Q_OBJECT
public:
    static constexpr qreal kCornerRadius = 18;
    static constexpr qreal kBorderWidth = 0.9;
    static constexpr qreal kShadowOpacity = 0.12;
    static constexpr qreal kShadowBlur = 8;
    static constexpr qreal kShadowOffsetY = 4;

    explicit KelvoFrostPanelBackground(QWidget *parent = nullptr);

    // Room around the panel for its shadow: the panel fills the widget's rect minus this.
    void setShadowRoom(const QMargins &room);
    QMargins shadowRoom() const { return m_room; }
    static QMargins defaultShadowRoom();
    QRectF panelRect() const;

    // Reduce Transparency or increased contrast: the fill is opaque.
    static bool solid();

    struct Fill
    {
        QColor top, bottom; // top-leading and bottom-trailing stops
    };
    struct Border
    {
        QColor first, middle, last;
    };
    static Fill fillFor(const KelvoThemePalette &palette, bool solid);
    static Border borderFor(const KelvoThemePalette &palette);

    // The blurred shadow, and the whole panel over it, kept between paints of the same size,
    // colours and place within a pixel.
    struct ShadowCache
    {
        QImage image;
        QSizeF size;
        QRgb color = 0;
        qreal dpr = 0;

        QImage panel;
        QPointF panelOrigin; // where the panel image goes, relative to the frame's corner
        QSizeF panelSize;
        QPointF panelPhase; // the frame's place within a device pixel
        QRgb panelColors[3] = {0, 0, 0};
        bool panelSolid = false;
        qreal panelDpr = 0;
    };

    // Paints shadow, fill and border of a panel filling `frame`.
    // With a cache, the panel is drawn once into an image and copied on later paints, within
    // `dirty` (the paint event's region) when one is given.
    static void paint(QPainter &painter, const QRectF &frame, const KelvoThemePalette &palette,
                      bool solid, ShadowCache *cache = nullptr, const QRegion &dirty = {});

private:
    static void paintDirect(QPainter &painter, const QRectF &frame,
                            const KelvoThemePalette &palette, bool solid, ShadowCache &shadow);

public:
protected:
    void paintEvent(QPaintEvent *) override;

private:
    QMargins m_room;
    ShadowCache m_shadow;
};

// Places a frost panel behind `target`, sized to its frame, leaving the target itself as it
// is. The panel follows the target's geometry, visibility and stacking. Returns the panel.
KelvoFrostPanelBackground *kelvoFrostPanel(QWidget *target);

} // namespace kelvo
