#pragma once

#include "core/models/MetricGraphStyle.h"
#include "design/PaintCache.h"

#include <QAbstractButton>
#include <QPointer>

class QMenu;
class QPainter;

namespace kelvo {

class AppState;
struct KelvoThemePalette;

// The header's "Graphs" picker, 170 wide: its label, then a pop-up button showing the chosen
// style with its symbol. The menu lists every style in order and writes the app's one graph
// style, which every graph of Pulse and of the menu-bar panel draws with.
class PulseGraphPicker : public QAbstractButton
{
    Q_OBJECT
public:
    static constexpr int kWidth = 170;
    static constexpr const char *kLabel = "Graphs";

    explicit PulseGraphPicker(AppState &state, QWidget *parent = nullptr);

    // A style's name in the menu: its raw value with a capital first letter.
    static QString title(MetricGraphStyle style);
    // The menu as it would open now (rebuilt on every opening; the picker owns it).
    QMenu *menu();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    void draw(QPainter &painter, const KelvoThemePalette &palette, MetricGraphStyle style) const;
    void openMenu();
    QRectF buttonRect() const;

    AppState &m_state;
    QPointer<QMenu> m_menu;
    PaintCache m_picture; // the backdrop behind repaints it far more often than it changes
};

} // namespace kelvo
