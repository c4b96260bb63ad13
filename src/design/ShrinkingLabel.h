#pragma once

#include "design/ThemedLabel.h"

#include <QFont>
#include <QWidget>

#include <optional>
#include <utility>

namespace kelvo {

// One line of plain text that, when it does not fit, first shrinks its font down to
// `minimumScale` of its size and only then cuts the end off with an ellipsis. Coloured from
// the current palette; optionally with monospaced digits and a plain-text tooltip.
class ShrinkingLabel : public QWidget
{
    Q_OBJECT
public:
    ShrinkingLabel(const QString &text, const QFont &font, qreal minimumScale,
                   ThemedLabel::ColorRole role = &ThemedLabel::ink, QWidget *parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString &text);
    QFont font() const { return m_font; }
    void setFont(const QFont &font);
    qreal minimumScale() const { return m_minimumScale; }
    void setColorRole(ThemedLabel::ColorRole role);
    QColor color() const;
    // Left by default; right and centre are honoured.
    void setAlignment(Qt::Alignment alignment);
    void setTabularDigits(bool on);
    // Shown as written, never as markup; empty for none.
    void setPlainToolTip(const QString &text);

    // How tall the label is: the font's whole line (the default); only its glyphs, capitals
    // down to descenders without the leading above them, for rows of a fixed height; or only
    // capitals and figures with a tenth of the size to spare, for readings without descenders.
    enum class Box { Line, Glyphs, Capitals };
    void setBox(Box box);

    // What the label draws at a width: the font scale (minimumScale…1) and the text, cut
    // short only at the smallest scale.
    struct Fit
    {
        qreal scale = 1;
        QString text;
    };
    Fit fit(qreal width) const;
    Fit shown() const { return fit(width()); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    qreal advance(const QFont &font, const QString &text) const;
    QFont scaled(qreal scale) const;
    void fixHeight();
    // Drops what was laid out for the text, font or size.
    void relayout();

    void draw(QPainter &p);

    QString m_text;
    QFont m_font;
    qreal m_minimumScale;
    ThemedLabel::ColorRole m_role;
    Qt::Alignment m_alignment = Qt::AlignLeft;
    bool m_tabular = false;
    Box m_box = Box::Line;
    PaintCache m_picture;
    // Measured once per text and font: the whole text's advance, and the fit at one width.
    mutable std::optional<qreal> m_advance;
    mutable std::optional<std::pair<qreal, Fit>> m_fit;
};

} // namespace kelvo
