/*
 * Two labels that take their colour from the shared theme and follow its changes. ThemedLabel
 * writes the colour into its palette and lets QLabel draw: a paint without a matching picture is
 * drawn directly and queues one, and later paints copy it while paintState() still matches.
 * SymbolLabel asks its role for the colour at each paint and gives its drawing of symbol and text
 * to its picture within the paint event itself.
 */
#include "design/ThemedLabel.h"

#include "design/Symbols.h"
#include "design/ThemeContext.h"

#include <QFontMetricsF>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>

#include <cmath>

namespace kelvo {

namespace {
constexpr qreal kSymbolGap = 6;
}

ThemedLabel::ThemedLabel(const QString &text, const QFont &font, ColorRole role, QWidget *parent)
    : QLabel(parent), m_role(std::move(role))
{
    // Set before the text, so that markup in it is never interpreted.
    setTextFormat(Qt::PlainText);
    setText(text);
    setFont(font);
    applyTheme();
    connect(&ThemeContext::shared(), &ThemeContext::changed, this, &ThemedLabel::applyTheme);
}

void ThemedLabel::setColorRole(ColorRole role)
{
    m_role = std::move(role);
    applyTheme();
}

void ThemedLabel::applyTheme()
{
    // Starts from the label's present palette, so only the text colour changes.
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, m_role(ThemeContext::shared().palette()));
    setPalette(pal);
}

size_t ThemedLabel::paintState() const
{
    // A property that alters the drawing must be part of this hash, or an old picture would still
    // count as current.
    return qHashMulti(0, text(), font().key(), palette().color(foregroundRole()).rgba(),
                      isEnabled(), int(alignment()), wordWrap(), margin(), indent());
}

void ThemedLabel::paintEvent(QPaintEvent *event)
{
    // Selectable text paints its selection: no picture for it.
    const bool selectable =
        textInteractionFlags() & (Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // m_drawing is true while render() below sends this same event to fill the picture; QLabel
    // must then do the drawing, not the cache.
    if (m_drawing || selectable || textFormat() != Qt::PlainText) {
        QLabel::paintEvent(event);
        return;
    }
    if (m_picture.holds(*this, paintState())) {
        QPainter p(this);
        m_picture.copyTo(p, event->region());
        return;
    }
    QLabel::paintEvent(event);
    // Drawn as it is this time; the picture for later paints is made once this paint is over,
    // since a label cannot draw itself into a picture during its own paint.
    if (!m_pictureQueued) {
        m_pictureQueued = true;
        // With the label as context, the call is dropped if the label is destroyed first. The flag
        // keeps several paints before it from queuing more than one.
        QTimer::singleShot(0, this, [this] {
            m_pictureQueued = false;
            // A label hidden meanwhile gets no picture; its next paint queues another attempt.
            if (isVisible()) {
                m_picture.draw(*this, paintState(), [this](QPainter &picture) {
                    m_drawing = true;
                    // Empty flags leave out the window background and child widgets.
                    render(&picture, QPoint(), QRegion(), {});
                    m_drawing = false;
                });
            }
        });
    }
}

SymbolLabel::SymbolLabel(const QString &symbol, const QString &text, const QFont &font,
                         ThemedLabel::ColorRole role, QWidget *parent)
    : QWidget(parent), m_symbol(symbol), m_text(text), m_font(font), m_role(std::move(role))
{
    setAccessibleName(text);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(&ThemeContext::shared(), &ThemeContext::changed, this, qOverload<>(&QWidget::update));
}

void SymbolLabel::setText(const QString &text)
{
    m_text = text;
    setAccessibleName(text);
    updateGeometry();
    update();
}

void SymbolLabel::setSymbol(const QString &symbol)
{
    m_symbol = symbol;
    updateGeometry();
    update();
}

void SymbolLabel::setColorRole(ThemedLabel::ColorRole role)
{
    m_role = std::move(role);
    update();
}

QSize SymbolLabel::sizeHint() const
{
    const QFontMetricsF fm(m_font);
    const qreal pt = m_font.pointSizeF();
    const qreal symbol = Symbols::width(m_symbol, pt);
    // No gap when either part is missing. A symbol of 14 beside text of 50 gives 14 + 6 + 50 = 70,
    // and a hint of 71.
    const qreal gap = symbol > 0 && !m_text.isEmpty() ? kSymbolGap : 0;
    const qreal w = symbol + gap + fm.horizontalAdvance(m_text);
    return {int(std::ceil(w)) + 1, int(std::ceil(fm.height()))};
}

void SymbolLabel::paintEvent(QPaintEvent *event)
{
    const QColor color = m_role(ThemeContext::shared().palette());
    QPainter target(this);
    m_picture.paint(target, *this, qHashMulti(0, m_symbol, m_text, m_font.key(), color.rgba()),
                    [&](QPainter &p) {
                        p.setRenderHint(QPainter::Antialiasing);
                        const qreal pt = m_font.pointSizeF();
                        const qreal symbol = Symbols::width(m_symbol, pt);
                        qreal x = 0;
                        // Without a glyph the text starts at the left edge, as sizeHint() assumed.
                        if (symbol > 0) {
                            Symbols::paint(p, QRectF(0, 0, symbol, height()), m_symbol, color, pt);
                            x = symbol + kSymbolGap;
                        }
                        p.setFont(m_font);
                        p.setPen(color);
                        p.drawText(QRectF(x, 0, width() - x, height()),
                                   Qt::AlignLeft | Qt::AlignVCenter, m_text);
                    }, event->region());
}

} // namespace kelvo
