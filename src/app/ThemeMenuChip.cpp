/*
 * Draws a capsule with the current scene's symbol and name, and opens a menu that switches between
 * the automatic theme and a fixed one. AppState holds the choice: a menu item only calls a setter
 * there, and the state's changed signal leads back to refresh, which updates the caption and
 * repaints. Measuring and painting share captionFont, shownCaption and symbolWidth, so the size
 * asked for matches what is drawn. The menu object lives as long as the chip, but its items are
 * made anew before each opening.
 */
#include "app/ThemeMenuChip.h"

#include "app/AppearancePalette.h"
#include "design/Fonts.h"
#include "design/KelvoFrostPanelBackground.h"
#include "design/KelvoMenuStyle.h"
#include "design/Shapes.h"
#include "design/Symbols.h"
#include "design/ThemeContext.h"

#include <QFontMetricsF>
#include <QMenu>
#include <QPaintEvent>
#include <QPainter>
#include <QStyleOptionMenuItem>

#include <cmath>

namespace kelvo {
namespace {

// The shared menu look, with each item's symbol in the leading column, painted in the item's
// text colour so it follows the highlight.
class SymbolMenuStyle : public KelvoMenuStyle
{
public:
    static constexpr int kSymbolColumn = 22;
    static constexpr int kSymbolSize = 14;

    // Paints an item in two passes: the base style draws everything but the icon, then the icon
    // goes on top as a tinted glyph. Other elements, and items without an icon, go to the base
    // style untouched.
    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget) const override
    {
        const auto *item = qstyleoption_cast<const QStyleOptionMenuItem *>(option);
        if (element != CE_MenuItem || !item || item->icon.isNull()) {
            KelvoMenuStyle::drawControl(element, option, painter, widget);
            return;
        }
        QStyleOptionMenuItem plain = *item;
        // With the icon left in, the base style would be handed it as well and could draw it a
        // second time in its own colours.
        plain.icon = QIcon();
        KelvoMenuStyle::drawControl(element, &plain, painter, widget);

        const bool enabled = item->state & State_Enabled;
        // A disabled item never counts as selected, so it keeps the plain text colour and is only
        // faded below.
        const bool selected = enabled && (item->state & State_Selected);
        const bool dark = ThemeContext::shared().palette().dark();
        QColor color = selected ? QColor(Qt::white)
                       : dark   ? QColor(255, 255, 255, 235)
                                : QColor(0, 0, 0, 222);
        if (!enabled) {
            color.setAlpha(90);
        }
        // The glyph is rendered in device pixels to stay sharp: 14 points at a ratio of 2 give 28
        // by 28 pixels. Without a paint device the ratio is taken as 1.
        const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        QImage glyph = item->icon.pixmap(QSize(kSymbolSize, kSymbolSize), dpr).toImage();
        // SourceIn needs an alpha channel to work on, which this format guarantees whatever the
        // pixmap held.
        glyph = glyph.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        {
            // SourceIn keeps the glyph's alpha and replaces its colour, so just the symbol's shape
            // takes the text colour. The inner scope ends this painter before the image is used as
            // a source.
            QPainter tint(&glyph);
            tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
            tint.fillRect(glyph.rect(), color);
        }
        // Centres the 14-point glyph in the 22-point column. For an item starting at 0, the
        // column's centre is 10 and the glyph's own is 6, so it is drawn from 4 and leaves 4
        // points on either side.
        const QRect column(item->rect.left(), item->rect.top(), kSymbolColumn, item->rect.height());
        const QRect target(QPoint(), QSize(kSymbolSize, kSymbolSize));
        painter->drawImage(QRect(column.center() - target.center(), target.size()), glyph);
    }
};

// One style serves the menus of all chips. QWidget::setStyle takes no ownership, so the object
// must outlive every menu using it and is never deleted.
SymbolMenuStyle *symbolMenuStyle()
{
    static SymbolMenuStyle *style = new SymbolMenuStyle;
    return style;
}

// Measures at the caption's font size. Callers take 0 as no symbol and then drop the gap beside it
// too.
qreal symbolWidth(const QString &name)
{
    return Symbols::width(name, ThemeMenuChip::kFontSize);
}

} // namespace

ThemeMenuChip::ThemeMenuChip(AppState &state, QWidget *parent)
    : QAbstractButton(parent), m_state(state)
{
    setObjectName(QStringLiteral("theme-menu"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, &ThemeMenuChip::openMenu);
    connect(&m_state, &AppState::changed, this, &ThemeMenuChip::refresh);
    // A palette change needs no more than a repaint here, because the menu picks up its colours
    // when it is rebuilt.
    connect(&ThemeContext::shared(), &ThemeContext::changed, this, qOverload<>(&QWidget::update));
    // Fills in the caption and tooltip at once, rather than at the first change of state.
    refresh();
}

QString ThemeMenuChip::themeSymbol(WeatherTheme theme)
{
    switch (theme) {
    case WeatherTheme::Clear:
        return QStringLiteral("sun.max.fill");
    case WeatherTheme::Cloudy:
        return QStringLiteral("cloud.fill");
    case WeatherTheme::Rain:
        return QStringLiteral("cloud.rain.fill");
    case WeatherTheme::Winter:
        return QStringLiteral("snowflake");
    case WeatherTheme::Autumn:
        return QStringLiteral("leaf.fill");
    case WeatherTheme::Storm:
        return QStringLiteral("cloud.bolt.rain.fill");
    }
    return {};
}

void ThemeMenuChip::refresh()
{
    const QString caption = m_state.sceneName();
    if (toolTip() != m_state.weatherSummary()) {
        setToolTip(m_state.weatherSummary());
    }
    // The layout is asked to measure again only when the caption differs, so frequent state
    // changes don't disturb the header.
    if (text() != caption) {
        setText(caption);
        setAccessibleName(caption);
        updateGeometry();
    }
    // Repaints even with an unchanged caption, since the scene's symbol may have changed.
    update();
}

QFont ThemeMenuChip::captionFont() const
{
    return Fonts::system(kFontSize, QFont::Medium);
}

// The room left for text after the symbol and its gap: a symbol 15 wide leaves 205 - 15 - 6 = 184,
// no symbol leaves 205. A symbol wider than the label gives 0, not a negative width.
int ThemeMenuChip::captionWidth() const
{
    const qreal symbol = symbolWidth(m_state.sceneSymbol());
    const qreal gap = symbol > 0 ? kSymbolGap : 0;
    return std::max(0, int(kMaxLabelWidth - symbol - gap));
}

QString ThemeMenuChip::shownCaption() const
{
    return QFontMetricsF(captionFont()).elidedText(text(), Qt::ElideRight, captionWidth());
}

QSize ThemeMenuChip::sizeHint() const
{
    const QFontMetricsF metrics(captionFont());
    const qreal symbol = symbolWidth(m_state.sceneSymbol());
    const qreal gap = symbol > 0 ? kSymbolGap : 0;
    // The extra point keeps rounding from clipping the text. Symbol 15, gap 6 and text 80.4 make
    // 102.4, rounded up to 103, and with 11 of padding on both sides the chip is 125 wide. The cap
    // limits it to 205 + 22 = 227.
    const qreal label = std::min<qreal>(
        kMaxLabelWidth, symbol + gap + metrics.horizontalAdvance(shownCaption()) + 1);
    return {int(std::ceil(label)) + 2 * kPaddingX,
            int(std::ceil(metrics.height())) + 2 * kPaddingY};
}

void ThemeMenuChip::paintEvent(QPaintEvent *event)
{
    const KelvoThemePalette palette = ThemeContext::shared().palette();
    const bool solid = KelvoFrostPanelBackground::solid();
    const QString caption = shownCaption();
    const QString symbol = m_state.sceneSymbol();
    const QFont font = captionFont();
    QPainter target(this);
    // The key for the cached picture, made of the values the drawing below reads. Anything new
    // that changes the look must be added here, or an outdated picture could be reused.
    const size_t state = qHashMulti(0, caption, symbol, font.key(), isDown(), hasFocus(), solid,
                                    palette.frostTint.rgba(), palette.frostEdge.rgba(),
                                    palette.ink.rgba(), palette.accent.rgba());
    m_picture.paint(target, *this, state, [&](QPainter &p) {
        p.setRenderHint(QPainter::Antialiasing);

        const QRectF frame = QRectF(rect());
        QColor fill = Shapes::withOpacity(palette.frostTint, solid ? 1 : kFillOpacity);
        if (isDown()) {
            fill = fill.darker(108);
        }
        p.fillPath(Shapes::capsule(frame), fill);
        // A pen is centred on its path, so moving in by half its width, 0.35, keeps the whole
        // border inside the widget.
        const qreal inset = kBorderWidth / 2;
        p.setPen(QPen(palette.frostEdge, kBorderWidth));
        p.setBrush(Qt::NoBrush);
        p.drawPath(Shapes::capsule(frame.adjusted(inset, inset, -inset, -inset)));
        if (hasFocus()) {
            p.setPen(QPen(palette.accent, 1.5));
            // The 1.5 pen on a path 1 point in covers 0.25 to 1.75 from the edge, so the focus
            // ring isn't cut off either.
            p.drawPath(Shapes::capsule(frame.adjusted(1, 1, -1, -1)));
        }

        // Symbol and caption, right-aligned inside the padding.
        const QRectF content = frame.adjusted(kPaddingX, kPaddingY, -kPaddingX, -kPaddingY);
        const qreal textWidth = QFontMetricsF(font).horizontalAdvance(caption);
        const qreal symbolW = symbolWidth(symbol);
        // Works from the right edge leftwards. In a chip 125 wide the content ends at 114, so text
        // of 80.4 starts at 33.6 and a symbol of 15 starts at 12.6.
        qreal x = content.right() - textWidth;
        if (symbolW > 0) {
            Symbols::paint(
                p, QRectF(x - kSymbolGap - symbolW, content.top(), symbolW, content.height()),
                symbol, palette.ink, kFontSize);
        }
        p.setFont(font);
        p.setPen(palette.ink);
        p.drawText(QRectF(x, content.top(), textWidth + 1, content.height()),
                   Qt::AlignLeft | Qt::AlignVCenter, caption);
    }, event->region());
}

void ThemeMenuChip::rebuildMenu()
{
    if (!m_menu) {
        m_menu = new QMenu(this);
        m_menu->setObjectName(QStringLiteral("theme-menu-items"));
        KelvoMenuStyle::apply(m_menu);
        // Set after apply so that this style is the one in effect on the menu.
        m_menu->setStyle(symbolMenuStyle());
    }
    QMenu *menu = m_menu;
    // Deletes the old actions together with their connections, so repeated openings don't pile up
    // items or handlers.
    menu->clear();

    const KelvoThemePalette theme = ThemeContext::shared().palette();
    // Drawn in the light appearance by daylight, in the dark one otherwise.
    const QPalette appearance = AppearancePalette::forTheme(theme);
    menu->setPalette(appearance);
    const QColor iconColor = appearance.color(QPalette::Active, QPalette::Text);

    const WeatherThemeMode mode = m_state.themeMode();
    QAction *autoItem = menu->addAction(
        Symbols::icon(mode.isAuto() ? QStringLiteral("checkmark") : QStringLiteral("location"),
                      iconColor),
        QString::fromUtf8(kAutoTitle));
    autoItem->setObjectName(QStringLiteral("theme-auto"));
    // Keeps the name of the shown symbol on the action, next to the icon drawn from it.
    autoItem->setProperty("symbol", mode.isAuto() ? "checkmark" : "location");
    connect(autoItem, &QAction::triggered, this, [this] { m_state.setAutoTheme(); });

    QAction *summary = menu->addAction(m_state.weatherSummary());
    summary->setObjectName(QStringLiteral("theme-summary"));
    // For reading only: it can't be picked, and without an icon it is painted by the base style
    // alone.
    summary->setEnabled(false);

    menu->addSeparator();

    for (const WeatherTheme weather : WeatherThemes::allCases) {
        // The chosen theme shows a checkmark in place of its own symbol, as there is just one
        // symbol column.
        const bool chosen = mode.manualTheme() == weather;
        QAction *item = menu->addAction(
            Symbols::icon(chosen ? QStringLiteral("checkmark") : themeSymbol(weather), iconColor),
            WeatherThemes::displayName(weather));
        item->setObjectName(QStringLiteral("theme-") + WeatherThemes::rawValue(weather));
        item->setProperty("symbol", chosen ? QStringLiteral("checkmark") : themeSymbol(weather));
        // The theme is captured by value because the loop variable is gone by the time the item is
        // triggered.
        connect(item, &QAction::triggered, this,
                [this, weather] { m_state.setManualTheme(weather); });
    }
}

// Action pointers taken from an earlier call are invalid after this one, as the items are
// replaced.
QMenu *ThemeMenuChip::menu()
{
    rebuildMenu();
    return m_menu;
}

void ThemeMenuChip::openMenu()
{
    QMenu *items = menu();
    const QPoint below = mapToGlobal(QPoint(width(), height() + 4));
    items->adjustSize();
    // Lines up the menu's right edge with the chip's, 4 points below it: a menu 200 wide under a
    // chip 125 wide starts 75 to the left of the chip. The size must be settled first, and popup
    // returns without waiting for a choice.
    items->popup(below - QPoint(items->sizeHint().width(), 0));
}

} // namespace kelvo
