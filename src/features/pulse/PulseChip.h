#pragma once

#include "design/PaintCache.h"

#include <QAbstractButton>

namespace kelvo {

// The health strip's chip: its title with 6 of room either side, 23 high, on a capsule of the
// ink colour at 0.09. Plain text; it shrinks to 0.68 of its size before it is cut.
class PulseChip : public QAbstractButton
{
    Q_OBJECT
public:
    static constexpr int kHeight = 23;
    static constexpr int kPaddingX = 6;
    static constexpr qreal kFillOpacity = 0.09;

    explicit PulseChip(const QString &title, QWidget *parent = nullptr);

    void setTitle(const QString &title);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    void draw(QPainter &p);

    PaintCache m_picture;
};

} // namespace kelvo
