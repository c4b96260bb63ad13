/*
 * Paints a label with a pop-up button beside it and lets the user choose the graph style from a
 * menu. The style lives in AppState: painting and the menu read it there, choosing an item writes
 * it back, and a settingsChanged signal brings a repaint. A click goes to openMenu, which has
 * menu() fill the list and then shows it under the rectangle from buttonRect, the same one draw
 * paints the button in.
 */
#include "features/pulse/PulseGraphPicker.h"

#include "design/Fonts.h"
#include "design/KelvoMenuStyle.h"
#include "design/Shapes.h"
#include "design/Symbols.h"
#include "design/ThemeContext.h"
#include "state/AppState.h"

#include <QFontMetricsF>
#include <QHash>
#include <QMenu>
#include <QPaintEvent>
#include <QPainter>

#include <cmath>

namespace kelvo {
namespace {

constexpr qreal kFontSize = 11;
constexpr qreal kLabelGap = 8;
constexpr qreal kPadding = 8;
constexpr int kHeight = 22;

QFont pickerFont()
{
    return Fonts::system(kFontSize, QFont::Medium);
}

} // namespace

PulseGraphPicker::PulseGraphPicker(AppState &state, QWidget *parent)
    : QAbstractButton(parent), m_state(state)
{
    setObjectName(QStringLiteral("pulse-graphs"));
    setAccessibleName(QString::fromUtf8(kLabel));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFixedSize(kWidth, kHeight);
    connect(this, &QAbstractButton::clicked, this, &PulseGraphPicker::openMenu);
    connect(&m_state, &AppState::settingsChanged, this, qOverload<>(&QWidget::update));
    connect(&ThemeContext::shared(), &ThemeContext::changed, this, qOverload<>(&QWidget::update));
}

QString PulseGraphPicker::title(MetricGraphStyle style)
{
    // Raises only the first letter: a raw value of "area" would read "Area", and an empty one
    // stays empty.
    const QString raw = style.rawValue();
    return raw.left(1).toUpper() + raw.mid(1);
}

QSize PulseGraphPicker::sizeHint() const
{
    return {kWidth, kHeight};
}

QRectF PulseGraphPicker::buttonRect() const
{
    const qreal label = QFontMetricsF(pickerFont()).horizontalAdvance(QString::fromUtf8(kLabel));
    // Starts the button on a whole pixel after the label: an advance of 45.3 plus the gap of 8
    // gives 54. The half-pixel insets on the other sides leave room for the thin border.
    const qreal left = std::ceil(label + kLabelGap);
    return QRectF(left, 0.5, width() - left - 0.5, height() - 1);
}

void PulseGraphPicker::paintEvent(QPaintEvent *event)
{
    const KelvoThemePalette palette = ThemeContext::shared().palette();
    // Read once, so the cache key and the drawing agree on the style. Whatever else draw comes to
    // depend on must join the key, or an old picture could stay.
    const MetricGraphStyle style = m_state.graphStyle();
    QPainter target(this);
    m_picture.paint(target, *this,
                    qHashMulti(0, palette.ink.rgba(), palette.accent.rgba(), isDown(), hasFocus(),
                               style.symbol(), title(style)),
                    [&](QPainter &p) { draw(p, palette, style); }, event->region());
}

void PulseGraphPicker::draw(QPainter &p, const KelvoThemePalette &palette,
                            MetricGraphStyle style) const
{
    p.setRenderHint(QPainter::Antialiasing);
    const QFont font = pickerFont();
    p.setFont(font);
    p.setPen(palette.ink);
    p.drawText(QRectF(0, 0, width(), height()), Qt::AlignLeft | Qt::AlignVCenter,
               QString::fromUtf8(kLabel));

    // The pop-up button: a light bezel with the chosen style and the up-down chevrons.
    const QRectF box = buttonRect();
    const QPainterPath bezel = Shapes::continuousRoundedRect(box, 5);
    QColor fill = Shapes::withOpacity(palette.ink, isDown() ? 0.16 : 0.09);
    p.fillPath(bezel, fill);
    p.strokePath(bezel, QPen(Shapes::withOpacity(palette.ink, 0.14), 0.6));
    if (hasFocus()) {
        p.strokePath(bezel, QPen(palette.accent, 1.5));
    }

    const QRectF inner = box.adjusted(kPadding, 0, -kPadding, 0);
    const qreal symbol = Symbols::width(style.symbol(), kFontSize);
    Symbols::paint(p, QRectF(inner.left(), inner.top(), symbol, inner.height()), style.symbol(),
                   palette.ink, kFontSize);
    const qreal chevron = Symbols::width(QStringLiteral("chevron.up.chevron.down"), 9);
    Symbols::paint(p, QRectF(inner.right() - chevron, inner.top(), chevron, inner.height()),
                   QStringLiteral("chevron.up.chevron.down"), palette.ink, 9);
    // The gap of 5 goes with the symbol: one 13 wide moves the text 18 in, none leaves it at the
    // padding. The text ends 4 before the chevrons and is elided there.
    const qreal textLeft = inner.left() + symbol + (symbol > 0 ? 5 : 0);
    const QRectF text(textLeft, inner.top(), inner.right() - chevron - 4 - textLeft,
                      inner.height());
    p.setPen(palette.ink);
    p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetricsF(font).elidedText(title(style), Qt::ElideRight, text.width()));
}

QMenu *PulseGraphPicker::menu()
{
    if (!m_menu) {
        m_menu = new QMenu(this);
        m_menu->setObjectName(QStringLiteral("pulse-graphs-menu"));
        KelvoMenuStyle::apply(m_menu);
    }
    // The menu is kept but refilled on each call, so check marks and icon colours match the
    // present state. Clearing deletes the old items, so a pointer to one must not be kept across
    // calls.
    m_menu->clear();
    const bool dark = ThemeContext::shared().palette().dark();
    const QColor iconColor = dark ? QColor(255, 255, 255, 235) : QColor(0, 0, 0, 222);
    const MetricGraphStyle chosen = m_state.graphStyle();
    for (const MetricGraphStyle style : MetricGraphStyle::allCases()) {
        QAction *item = m_menu->addAction(Symbols::icon(style.symbol(), iconColor), title(style));
        item->setObjectName(QStringLiteral("pulse-graph-") + style.rawValue());
        item->setCheckable(true);
        item->setChecked(style == chosen);
        // style is captured by value, as the loop variable is gone when the item is triggered.
        connect(item, &QAction::triggered, this, [this, style] { m_state.setGraphStyle(style); });
    }
    return m_menu;
}

void PulseGraphPicker::openMenu()
{
    QMenu *items = menu();
    items->adjustSize();
    // popup returns at once; the choice arrives later through the item's triggered signal.
    items->popup(mapToGlobal(buttonRect().bottomLeft().toPoint() + QPoint(0, 4)));
}

} // namespace kelvo
