/*
 * Two widgets get their text colour from a function of the palette instead of a stored QColor, so
 * the same role gives a fitting colour whichever palette it is handed. ThemedLabel builds on
 * QLabel, while SymbolLabel is a bare QWidget that keeps its own text, font and symbol. Both
 * declare a PaintCache member for their picture.
 */
#pragma once

#include "design/KelvoThemePalette.h"
#include "design/PaintCache.h"

#include <QLabel>

#include <functional>

namespace kelvo {

// A plain-text label coloured from the current palette, recoloured whenever the theme changes.
class ThemedLabel : public QLabel
{
    Q_OBJECT
public:
    using ColorRole = std::function<QColor(const KelvoThemePalette &)>;
    // A role can be any callable with this signature, a lambda included; this one is the default
    // of both constructors.
    static QColor ink(const KelvoThemePalette &p) { return p.ink; }
    static QColor secondaryInk(const KelvoThemePalette &p) { return p.secondaryInk; }

    explicit ThemedLabel(const QString &text, const QFont &font, ColorRole role = &ink,
                         QWidget *parent = nullptr);

    void setColorRole(ColorRole role);
    void applyTheme();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    size_t paintState() const;

    ColorRole m_role;
    PaintCache m_picture;
    bool m_drawing = false;
    bool m_pictureQueued = false;
};

// A one-line label: a system symbol, a gap of 6, then the text, painted in one colour.
class SymbolLabel : public QWidget
{
    Q_OBJECT
public:
    SymbolLabel(const QString &symbol, const QString &text, const QFont &font,
                ThemedLabel::ColorRole role = &ThemedLabel::ink, QWidget *parent = nullptr);

    QString text() const { return m_text; }
    QString symbol() const { return m_symbol; }
    void setText(const QString &text);
    void setSymbol(const QString &symbol);
    void setColorRole(ThemedLabel::ColorRole role);

    QSize sizeHint() const override;
    // With the minimum equal to the hint, a layout does not squeeze the line below its full size.
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QString m_symbol;
    QString m_text;
    QFont m_font;
    ThemedLabel::ColorRole m_role;
    PaintCache m_picture;
};

} // namespace kelvo
