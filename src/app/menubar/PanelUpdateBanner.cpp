/*
 * Paints a symbol and a title, centred as a pair, on the panel's glass. The class is a button and
 * not a PanelGlass, so it calls the static PanelGlass::paint() and draws the shape anew at each
 * paint. The title is the button's text, and setTitle() keeps the accessible name equal to it.
 */
#include "app/menubar/PanelUpdateBanner.h"

#include "app/menubar/PanelGlass.h"
#include "design/Shapes.h"
#include "design/Symbols.h"
#include "design/TextStyle.h"
#include "design/ThemeContext.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace kelvo {

namespace {

constexpr auto kSymbol = "arrow.down.circle.fill";
constexpr qreal kGap = 5;
constexpr qreal kPadY = 5;

// Measuring and drawing both take this font, and its point size also sets the symbol's.
QFont bannerFont()
{
    return TextStyle::caption(QFont::Bold);
}

} // namespace

PanelUpdateBanner::PanelUpdateBanner(QWidget *parent) : QAbstractButton(parent)
{
    setObjectName(QStringLiteral("panel-update-banner"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(&ThemeContext::shared(), &ThemeContext::changed, this, qOverload<>(&QWidget::update));
}

void PanelUpdateBanner::setTitle(const QString &title)
{
    if (title == text())
        return;
    setText(title);
    setAccessibleName(title);
    update();
}

QSize PanelUpdateBanner::sizeHint() const
{
    const QFontMetricsF metrics(bannerFont());
    const qreal symbol = Symbols::width(QString::fromLatin1(kSymbol), bannerFont().pointSizeF());
    // The 24 is side room, which paintEvent() takes off again before eliding; change both together
    // or a title at its hinted width may be cut.
    return {int(std::ceil(symbol + kGap + metrics.horizontalAdvance(text()))) + 24,
            int(std::ceil(metrics.height() + 2 * kPadY))};
}

QSize PanelUpdateBanner::minimumSizeHint() const
{
    // Can narrow to 60, since the title is elided to fit.
    return {60, sizeHint().height()};
}

void PanelUpdateBanner::paintEvent(QPaintEvent *)
{
    const KelvoThemePalette palette = ThemeContext::shared().palette();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    PanelGlass::paint(p, QRectF(rect()), palette);

    const QFont f = bannerFont();
    const QFontMetricsF metrics(f);
    const QString symbol = QString::fromLatin1(kSymbol);
    const qreal symbolWidth = Symbols::width(symbol, f.pointSizeF());
    // At width 200 with a symbol 12 wide, 200 − 24 − 12 − 5 leaves 159 for the title. It goes
    // negative in a very narrow banner, hence the floor of zero below.
    const qreal room = width() - 24 - symbolWidth - kGap;
    const QString title = metrics.elidedText(text(), Qt::ElideRight, std::max<qreal>(0, room));
    // Measured after eliding, so the pair is centred by what is really drawn: a title 100 wide
    // makes 117, the symbol starts at 41.5 and the title at 58.5.
    const qreal total = symbolWidth + kGap + metrics.horizontalAdvance(title);
    qreal x = (width() - total) / 2;
    QColor ink = palette.ink;
    if (isDown())
        ink = Shapes::withOpacity(ink, 0.6);
    Symbols::paint(p, QRectF(x, 0, symbolWidth, height()), symbol, ink, f.pointSizeF());
    x += symbolWidth + kGap;
    p.setFont(f);
    p.setPen(ink);
    p.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignLeft | Qt::AlignVCenter, title);
}

} // namespace kelvo
