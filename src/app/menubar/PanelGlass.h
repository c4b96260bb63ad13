#pragma once

#include "design/KelvoThemePalette.h"

#include <QWidget>

class QPainter;

namespace kelvo {

// The panel's card background: a rounded rectangle (radius 16, continuous corners) in the
// palette's frost tint at 0.74, with a 1-point frost-edge border inside its edge.
class PanelGlass : public QWidget
{
    Q_OBJECT
public:
    static constexpr qreal kRadius = 16;
    static constexpr qreal kTintOpacity = 0.74;

    explicit PanelGlass(QWidget *parent = nullptr);

    static void paint(QPainter &painter, const QRectF &frame, const KelvoThemePalette &palette);

protected:
    void paintEvent(QPaintEvent *) override;
};

} // namespace kelvo
