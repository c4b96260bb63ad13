#pragma once

#include "design/PaintCache.h"

#include <QAbstractButton>

namespace kelvo {

// The platform's push buttons, drawn in the current palette: bordered (a light bezel with a
// hairline edge) or bordered-prominent (an accent bezel with light text), at the regular or the
// small or the large control size. An optional symbol precedes the title.
class BorderedButton : public QAbstractButton
{
    Q_OBJECT
public:
    enum class Style { Bordered, Prominent };
    enum class ControlSize { Regular, Small, Large };

    explicit BorderedButton(const QString &title, QWidget *parent = nullptr);
    BorderedButton(const QString &title, const QString &symbol, Style style, ControlSize size,
                   QWidget *parent = nullptr);

    void setTitle(const QString &title);
    void setSymbol(const QString &symbol);
    QString symbol() const { return m_symbol; }
    Style style() const { return m_style; }

    QFont titleFont() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // The same button drawn into `rect` without a widget (rows of a list paint their buttons).
    struct State
    {
        bool enabled = true;
        bool down = false;
        bool hovered = false;
        bool focusRing = false;
    };
    static void paint(QPainter &painter, const QRectF &rect, const QString &title,
                      const QString &symbol, Style style, ControlSize size, const State &state);
    static QSize sizeFor(const QString &title, const QString &symbol, Style style,
                         ControlSize size);
    static QFont titleFont(Style style, ControlSize size);

protected:
    void paintEvent(QPaintEvent *) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void enterEvent(QEnterEvent *) override;
    void leaveEvent(QEvent *) override;

private:
    QString m_symbol;
    Style m_style = Style::Bordered;
    ControlSize m_size = ControlSize::Regular;
    bool m_hovered = false;
    bool m_keyboardFocus = false;
    PaintCache m_picture;
};

// A title without chrome that acts as a button or a link: the "plain" button style.
class PlainTextButton : public QAbstractButton
{
    Q_OBJECT
public:
    enum class Ink { Primary, Secondary };

    PlainTextButton(const QString &title, const QFont &font, Ink ink, QWidget *parent = nullptr);

    QColor textColor() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override;
    void enterEvent(QEnterEvent *) override;
    void leaveEvent(QEvent *) override;

private:
    QFont m_font;
    Ink m_ink;
    bool m_hovered = false;
    PaintCache m_picture;
};

} // namespace kelvo
