/*
 * Small custom-painted buttons on top of QAbstractButton, which handles presses and clicks while
 * the code here draws the look. Each constructor ties its button to the theme signal, so a palette
 * change repaints it with the new colours. Sizes come from fixed numbers or from font metrics, and
 * the paint methods use the same fonts and paddings, so the two must change together. State
 * setters store a label or flag and schedule a repaint; painting then reads that state afresh.
 */
#include "features/disk/DiskControls.h"

#include "design/Shapes.h"
#include "design/Symbols.h"
#include "design/TextStyle.h"
#include "design/ThemeContext.h"

#include <QPainter>

namespace kelvo {
namespace {

QColor ink()
{
    return ThemeContext::shared().palette().ink;
}

// Disabled controls fade as the platform's plain buttons do.
qreal enabledOpacity(const QWidget *widget)
{
    return widget->isEnabled() ? 1.0 : 0.4;
}

// The widget is the receiver, so Qt drops the connection when it is destroyed. The empty qOverload
// picks the update() that takes no arguments.
void repaintOnTheme(QWidget *widget)
{
    QObject::connect(&ThemeContext::shared(), &ThemeContext::changed, widget,
                     qOverload<>(&QWidget::update));
}

} // namespace

DiskIconTile::DiskIconTile(const QString &symbol, const QString &help, QWidget *parent)
    : QAbstractButton(parent), m_symbol(symbol)
{
    setToolTip(help);
    setAccessibleName(help);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(sizeHint());
    repaintOnTheme(this);
}

void DiskIconTile::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(enabledOpacity(this));
    // Alpha runs from 0 to 255: 15 is about 6 % black at rest, 26 about 10 % while pressed.
    painter.fillPath(Shapes::continuousRoundedRect(rect(), 6), QColor(0, 0, 0, isDown() ? 26 : 15));
    Symbols::paint(painter, rect(), m_symbol, ink(), 13);
}

DiskSymbolButton::DiskSymbolButton(const QString &symbol, const QString &help, bool tile,
                                   QWidget *parent)
    : QAbstractButton(parent), m_symbol(symbol), m_tile(tile)
{
    setToolTip(help);
    setAccessibleName(help);
    setCursor(Qt::PointingHandCursor);
    // The size depends on m_tile, which the initialiser list has set by now. A virtual call inside
    // a constructor resolves to this class's own sizeHint().
    setFixedSize(sizeHint());
    repaintOnTheme(this);
}

QSize DiskSymbolButton::sizeHint() const
{
    return m_tile ? QSize(30, 30) : QSize(22, 24);
}

void DiskSymbolButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(enabledOpacity(this));
    if (m_tile) {
        painter.fillPath(Shapes::continuousRoundedRect(rect(), 6),
                         QColor(0, 0, 0, isDown() ? 26 : 15));
    }
    Symbols::paint(painter, rect(), m_symbol, ink(), m_tile ? 14 : 15);
}

DiskSelectToggle::DiskSelectToggle(QWidget *parent) : QAbstractButton(parent)
{
    setObjectName(QStringLiteral("disk-select"));
    setText(QStringLiteral("Select"));
    setCursor(Qt::PointingHandCursor);
    repaintOnTheme(this);
}

void DiskSelectToggle::setSelecting(bool selecting)
{
    setText(selecting ? QStringLiteral("Done") : QStringLiteral("Select"));
    updateGeometry();
    update();
}

QSize DiskSelectToggle::sizeHint() const
{
    // Measures both labels and keeps the wider, so switching between them does not shift the
    // neighbours. With labels 40 and 34 wide, the hint is 40 + 24 = 64 for either.
    const QFontMetrics metrics(TextStyle::callout(QFont::Bold));
    const int widest = std::max(metrics.horizontalAdvance(QStringLiteral("Select")),
                                metrics.horizontalAdvance(QStringLiteral("Done")));
    return {widest + 24, metrics.height() + 10};
}

void DiskSelectToggle::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(enabledOpacity(this));
    painter.fillPath(Shapes::continuousRoundedRect(rect(), 6), QColor(0, 0, 0, isDown() ? 30 : 18));
    painter.setFont(TextStyle::callout(QFont::Bold));
    painter.setPen(ink());
    painter.drawText(rect(), Qt::AlignCenter, text());
}

DiskModeTab::DiskModeTab(const QString &title, QWidget *parent) : QAbstractButton(parent)
{
    setText(title);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    repaintOnTheme(this);
}

void DiskModeTab::setActive(bool active)
{
    if (active != m_active) {
        m_active = active;
        update();
    }
}

QSize DiskModeTab::sizeHint() const
{
    // Measured in the semibold face even for an inactive tab, so activating it leaves the hint
    // unchanged. The height adds 14 of padding and 2 for the accent bar.
    const QFontMetrics metrics(TextStyle::callout(QFont::DemiBold));
    return {metrics.horizontalAdvance(text()) + 8, metrics.height() + 14 + 2};
}

void DiskModeTab::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setOpacity(enabledOpacity(this));
    const KelvoThemePalette palette = ThemeContext::shared().palette();
    painter.setFont(TextStyle::callout(m_active ? QFont::DemiBold : QFont::Normal));
    painter.setPen(palette.ink);
    // The bottom 2 points stay reserved even without the bar, so the title does not jump when the
    // tab becomes active.
    painter.drawText(rect().adjusted(0, 0, 0, -2), Qt::AlignCenter, text());
    if (m_active) {
        painter.fillRect(QRectF(0, height() - 2, width(), 2), palette.accent);
    }
}

DiskGrowthRow::DiskGrowthRow(const QString &name, const QString &change, const QColor &color,
                             QWidget *parent)
    : QAbstractButton(parent), m_change(change), m_color(color)
{
    setText(name);
    setToolTip({});
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    repaintOnTheme(this);
}

QSize DiskGrowthRow::sizeHint() const
{
    return {120, QFontMetrics(TextStyle::caption()).height() + 4};
}

void DiskGrowthRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setOpacity(enabledOpacity(this));
    const QFont font = TextStyle::caption();
    const QFontMetricsF metrics(font);
    painter.setFont(font);
    const qreal changeWidth = metrics.horizontalAdvance(m_change);
    painter.setPen(m_color);
    painter.drawText(rect(), Qt::AlignRight | Qt::AlignVCenter, m_change);
    painter.setPen(ink());
    // The change keeps its full width and the name gets the rest, less a gap of 8: in a row 120
    // wide, a change of 40 leaves 72. A row too narrow for both gives 0, not a negative width.
    const qreal room = std::max<qreal>(0, width() - changeWidth - 8);
    painter.drawText(QRectF(0, 0, room, height()), Qt::AlignLeft | Qt::AlignVCenter,
                     metrics.elidedText(text(), Qt::ElideRight, room));
}

} // namespace kelvo
