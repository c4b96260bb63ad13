#pragma once

#include <QProxyStyle>

class QMenu;

namespace kelvo {

// Menus drawn like the platform's: a rounded panel in the window's appearance (light or dark,
// from the current palette), the system font, a check mark only on checked items, and a rounded
// highlight under the item the pointer is on.
class KelvoMenuStyle : public QProxyStyle
{
    Q_OBJECT
public:
    KelvoMenuStyle();

    // Gives `menu` this look (and its submenus when they are added later).
    static void apply(QMenu *menu);

    int pixelMetric(PixelMetric metric, const QStyleOption *option = nullptr,
                    const QWidget *widget = nullptr) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &size,
                           const QWidget *widget) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget = nullptr) const override;
    int styleHint(StyleHint hint, const QStyleOption *option = nullptr,
                  const QWidget *widget = nullptr,
                  QStyleHintReturn *returnData = nullptr) const override;
};

} // namespace kelvo
