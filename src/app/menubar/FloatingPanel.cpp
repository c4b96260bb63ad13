/*
 * Wraps a content widget in a frameless window that stays on top and takes no focus. The layout's
 * zero margins give the content the full area, and each resize cuts the window's corners anew.
 */
#include "app/menubar/FloatingPanel.h"

#include "design/Shapes.h"

#include <QPainterPath>
#include <QRegion>
#include <QVBoxLayout>

namespace kelvo {

FloatingPanel::FloatingPanel(QWidget *content)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::WindowDoesNotAcceptFocus | Qt::NoDropShadowWindowHint),
      m_content(content)
{
    setObjectName(QStringLiteral("kelvo-panel"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_X11NetWmWindowTypeUtility);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
}

void FloatingPanel::resizeEvent(QResizeEvent *)
{
    // Rounded corners without relying on a compositor for transparency.
    const QPainterPath shape = Shapes::continuousRoundedRect(QRectF(rect()), kCornerRadius);
    // A mask belongs to one size, so it must follow every resize. It has whole-pixel edges without
    // smoothing.
    setMask(QRegion(shape.toFillPolygon().toPolygon()));
}

} // namespace kelvo
