#include "design/PrimaryKelvoButton.h"

#include "design/Fonts.h"
#include "design/Shapes.h"
#include "design/Symbols.h"
#include "design/ThemeContext.h"

#include <QEvent>
#include <QFocusEvent>
#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace kelvo {

namespace {
// The platform's system grey.
const QColor kSystemGray(142, 142, 147);

QFont titleFont()
{
    return Fonts::system(PrimaryKelvoButton::kFontSize, QFont::DemiBold);
}
} // namespace

PrimaryKelvoButton::PrimaryKelvoButton(const QString &title, const QString &systemImage,
                                       bool enabled, std::function<void()> action, QWidget *parent)
    : QAbstractButton(parent), m_systemImage(systemImage), m_action(std::move(action))
{
    setText(title);
    setEnabled(enabled);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(title);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_action)
            m_action();
    });
    connect(&ThemeContext::shared(), &ThemeContext::changed, this, qOverload<>(&QWidget::update));
}

void PrimaryKelvoButton::setSystemImage(const QString &name)
{
    m_systemImage = name;
    updateGeometry();
    update();
}

QColor PrimaryKelvoButton::labelColor() const
{
    const KelvoThemePalette palette = ThemeContext::shared().palette();
    if (!isEnabled())
        return palette.secondaryInk;
    return palette.dark() ? QColor(Qt::black) : QColor(Qt::white);
}

QColor PrimaryKelvoButton::capsuleColor() const
{
    if (!isEnabled())
        return Shapes::withOpacity(kSystemGray, 0.3);
    return ThemeContext::shared().palette().accent;
}

QSize PrimaryKelvoButton::sizeHint() const
{
    const QFontMetricsF fm(titleFont());
    const qreal symbol = Symbols::width(m_systemImage, kFontSize);
    const qreal label = (symbol > 0 ? symbol + kSymbolGap : 0) + fm.horizontalAdvance(text());
    return {int(std::ceil(label + 2 * kPaddingX)), int(std::ceil(fm.height() + 2 * kPaddingY))};
}

void PrimaryKelvoButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A pressed plain button dims, as the platform's plain style does.
    if (isDown())
        p.setOpacity(0.75);
    p.fillPath(Shapes::capsule(QRectF(rect())), capsuleColor());

    const QFont font = titleFont();
    const QFontMetricsF fm(font);
    const qreal symbol = Symbols::width(m_systemImage, kFontSize);
    const qreal labelWidth = (symbol > 0 ? symbol + kSymbolGap : 0) + fm.horizontalAdvance(text());
    qreal x = (width() - labelWidth) / 2;
    const QColor color = labelColor();
    if (symbol > 0) {
        Symbols::paint(p, QRectF(x, 0, symbol, height()), m_systemImage, color, kFontSize);
        x += symbol + kSymbolGap;
    }
    p.setFont(font);
    p.setPen(color);
    p.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignLeft | Qt::AlignVCenter, text());

    if (hasFocus() && m_keyboardFocus) {
        QPen ring(Shapes::withOpacity(ThemeContext::shared().palette().accent, 0.5), 2);
        p.setOpacity(1);
        p.strokePath(Shapes::capsule(QRectF(rect()).adjusted(1, 1, -1, -1)), ring);
    }
}

void PrimaryKelvoButton::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::EnabledChange)
        update();
    QAbstractButton::changeEvent(event);
}

// The focus ring shows only for focus that came from the keyboard.
void PrimaryKelvoButton::focusInEvent(QFocusEvent *event)
{
    m_keyboardFocus =
        event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
    QAbstractButton::focusInEvent(event);
}

void PrimaryKelvoButton::focusOutEvent(QFocusEvent *event)
{
    m_keyboardFocus = false;
    QAbstractButton::focusOutEvent(event);
}

} // namespace kelvo
