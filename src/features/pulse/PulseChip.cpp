/*
 * Draws a small capsule button whose title shrinks before it is cut. setTitle stores the text and
 * asks for a new layout and repaint; the two size hints measure that text at full and at minimum
 * scale, so a layout may squeeze the chip between them. paintEvent gives the picture cache a hash
 * of what the look depends on, with draw as the way to make the picture. draw works out the font
 * scale from the width the chip was given.
 */
#include "features/pulse/PulseChip.h"

#include "design/Fonts.h"
#include "design/Shapes.h"
#include "design/ThemeContext.h"

#include <QFontMetricsF>
#include <QPaintEvent>
#include <QPainter>

#include <cmath>

namespace kelvo {
namespace {

constexpr qreal kTextSize = 10.5;
constexpr qreal kMinimumScale = 0.68;

QFont chipFont(qreal scale = 1)
{
    return Fonts::system(kTextSize * scale, QFont::Medium);
}

} // namespace

PulseChip::PulseChip(const QString &title, QWidget *parent) : QAbstractButton(parent)
{
    setTitle(title);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    connect(&ThemeContext::shared(), &ThemeContext::changed, this, qOverload<>(&QWidget::update));
}

void PulseChip::setTitle(const QString &title)
{
    if (title == text()) {
        return;
    }
    setText(title);
    setAccessibleName(title);
    updateGeometry();
    update();
}

QSize PulseChip::sizeHint() const
{
    const qreal w = QFontMetricsF(chipFont()).horizontalAdvance(text());
    // Rounds the text up, then adds both paddings and 1 spare: an advance of 40.2 gives 41 + 12 +
    // 1 = 54.
    return {int(std::ceil(w)) + 2 * kPaddingX + 1, kHeight};
}

QSize PulseChip::minimumSizeHint() const
{
    const qreal w = QFontMetricsF(chipFont(kMinimumScale)).horizontalAdvance(text());
    return {int(std::ceil(w)) + 2 * kPaddingX + 1, kHeight};
}

void PulseChip::paintEvent(QPaintEvent *event)
{
    // Fitting the title takes several measurements: kept as a picture per size and state.
    const KelvoThemePalette palette = ThemeContext::shared().palette();
    QPainter target(this);
    // Whatever draw reads besides the size must be in this hash, or a stale picture could stay
    // after it changes.
    const size_t state = qHashMulti(0, text(), isDown(), hasFocus(), palette.ink.rgba(),
                                    palette.accent.rgba(), chipFont().key());
    m_picture.paint(target, *this, state, [this](QPainter &p) { draw(p); }, event->region());
}

void PulseChip::draw(QPainter &p)
{
    const KelvoThemePalette palette = ThemeContext::shared().palette();
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(Shapes::capsule(QRectF(rect())),
               Shapes::withOpacity(palette.ink, isDown() ? kFillOpacity * 2 : kFillOpacity));
    if (hasFocus()) {
        p.strokePath(Shapes::capsule(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75)),
                     QPen(palette.accent, 1.5));
    }
    // Shrinks to fit before it elides, as every dashboard text does.
    const qreal room = width() - 2 * kPaddingX;
    qreal scale = 1;
    const qreal natural = QFontMetricsF(chipFont()).horizontalAdvance(text());
    if (natural > room && natural > 0) {
        // Font sizes do not scale the advance exactly: step down until the text fits.
        scale = std::max(kMinimumScale, room / natural);
        // With room 80 for a natural width of 100 this tries 0.80, then 0.78, 0.76 and so on. The
        // clamp lands exactly on the minimum, which ends the loop; a text still too wide there is
        // elided below.
        while (scale > kMinimumScale &&
               QFontMetricsF(chipFont(scale)).horizontalAdvance(text()) > room) {
            scale = std::max(kMinimumScale, scale - 0.02);
        }
    }
    const QFont font = chipFont(scale);
    p.setFont(font);
    p.setPen(palette.ink);
    p.drawText(QRectF(kPaddingX, 0, room, height()), Qt::AlignCenter | Qt::TextSingleLine,
               QFontMetricsF(font).elidedText(text(), Qt::ElideRight, room));
}

} // namespace kelvo
