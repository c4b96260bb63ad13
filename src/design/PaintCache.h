#pragma once

#include <QImage>
#include <QRegion>
#include <QSize>

#include <functional>

class QPainter;
class QWidget;

namespace kelvo {

// A widget's picture kept per size and state. Every backdrop tick repaints the widgets laid over
// the band it crosses; most of them look as they did, so they copy their picture instead of
// laying out text and filling shapes again.
class PaintCache
{
public:
    // Draws `draw` into the picture when the widget's size, pixel ratio or `state` changed since
    // the last paint, then copies the picture to (0, 0) of `painter`: only its `dirty` part (the
    // paint event's region) when one is given.
    void paint(QPainter &painter, const QWidget &widget, size_t state,
               const std::function<void(QPainter &)> &draw, const QRegion &dirty = {});

    // The steps of paint(): whether the picture is that of the widget in `state`, making it,
    // and copying it.
    bool holds(const QWidget &widget, size_t state) const;
    void draw(const QWidget &widget, size_t state, const std::function<void(QPainter &)> &draw);
    void copyTo(QPainter &painter, const QRegion &dirty = {}) const;
    void clear() { m_picture = {}; }

private:
    QImage m_picture;
    size_t m_state = 0;
};

} // namespace kelvo
