/*
 * Draws a preset's name on a capsule whose colours follow a chosen flag and the current theme. The
 * flag is set from outside through setChosen; a click does not change it here. Both colours are
 * looked up while painting, so a theme change needs no more than a repaint. Measuring and painting
 * use the same font, which keeps the text within its padding.
 */
#include "features/quiet/QuietPresetChip.h"

#include "design/Shapes.h"
#include "design/TextStyle.h"
#include "design/ThemeContext.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace kelvo {
namespace {

constexpr qreal kPaddingX = 14;
constexpr qreal kPaddingY = 7;

QFont chipFont()
{
    return TextStyle::callout(QFont::Medium);
}

} // namespace

QuietPresetChip::QuietPresetChip(QuietPreset preset, QWidget *parent)
    : QAbstractButton(parent), m_preset(preset)
{
    setText(preset.rawValue());
    setAccessibleName(preset.rawValue());
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(&ThemeContext::shared(), &ThemeContext::changed, this, qOverload<>(&QWidget::update));
}

void QuietPresetChip::setChosen(bool chosen)
{
    if (chosen == m_chosen) {
        return;
    }
    m_chosen = chosen;
    update();
}

QColor QuietPresetChip::labelColor() const
{
    const KelvoThemePalette palette = ThemeContext::shared().palette();
    if (!m_chosen) {
        return palette.ink;
    }
    return palette.dark() ? QColor(Qt::black) : QColor(Qt::white);
}

QColor QuietPresetChip::fillColor() const
{
    const KelvoThemePalette palette = ThemeContext::shared().palette();
    return m_chosen ? palette.accent : palette.chipFill;
}

QSize QuietPresetChip::sizeHint() const
{
    const QFontMetricsF fm(chipFont());
    // Rounded up so that a fraction of a pixel is not cut off: text 50.3 wide gives 50.3 + 28 =
    // 78.3, hence 79.
    return {int(std::ceil(fm.horizontalAdvance(text()) + 2 * kPaddingX)),
            int(std::ceil(fm.height() + 2 * kPaddingY))};
}

void QuietPresetChip::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Disabled is tested first and so wins over pressed. The opacity covers both the fill and the
    // label drawn after it.
    if (!isEnabled()) {
        p.setOpacity(0.45);
    } else if (isDown()) {
        p.setOpacity(0.7);
    }
    p.fillPath(Shapes::capsule(QRectF(rect())), fillColor());
    p.setFont(chipFont());
    p.setPen(labelColor());
    p.drawText(rect(), Qt::AlignCenter, text());
}

} // namespace kelvo
