#pragma once

#include <QGraphicsEffect>
#include <QImage>
#include <QPointer>
#include <QRegion>

#include <vector>

class QWidget;

namespace kelvo {

// Keeps a picture of a widget laid over the backdrop, with its children, so that a backdrop
// frame copies the picture instead of painting every widget over the band it crosses. Any other
// paint of the widget (its own updates, its children's, a resize, a grab) draws the widgets in
// the painted region into the picture first, so the picture always holds what they last drew.
// The widgets draw into the picture as they would onto the window: over clear pixels, later
// blended over the backdrop (source-over, so the same but for rounding).
// Qt scrolls an opaque widget by moving its pixels on the window, past the picture: the
// scrolling views under a layer keep a viewport that does not fill its background (as every
// list here does, over the backdrop), so a scroll repaints them.
class LayerCacheEffect : public QGraphicsEffect
{
    Q_OBJECT
public:
    // Installs itself on `widget`, which then owns it.
    explicit LayerCacheEffect(QWidget *widget);

    // Repaints `region` of `backdrop` (a widget under the layers of its window) now, as a
    // backdrop frame: every pending update of the window is painted first, as widgets, so in
    // the frame the widgets under this effect have not changed since their last paint.
    static void repaintBackdrop(QWidget *backdrop, const QRegion &region);

    // How many paints drew the widgets again, and how many copied the picture (tests).
    int widgetPaints() const { return m_widgetPaints; }
    int copies() const { return m_copies; }

protected:
    void draw(QPainter *painter) override;

private:
    // The region `painter` draws (the paint's system clip), in the widget's points.
    QRegion paintedRegion(QPainter *painter) const;
    // Notes which tiles of the picture under `drawn` hold a pixel that is not clear.
    void noteInk(const QRegion &drawn);

    // Most of a layer is clear (the backdrop shows through): only the tiles with ink are
    // blended, since blending a clear pixel changes nothing.
    static constexpr int kTile = 32; // device pixels

    static inline int s_frames = 0; // backdrop frames being painted
    QPointer<QWidget> m_widget;
    QImage m_picture;
    QRegion m_drawn;         // what the picture holds
    std::vector<bool> m_ink; // per tile, row by row
    int m_tileColumns = 0;
    QRegion m_inked; // the tiles with ink, in the widget's points
    bool m_rendering = false;
    int m_widgetPaints = 0;
    int m_copies = 0;
};

} // namespace kelvo
