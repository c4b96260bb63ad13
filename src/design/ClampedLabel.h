#pragma once

#include "design/ThemedLabel.h"

#include <QWidget>

namespace kelvo {

// Plain text wrapped onto at most `lines` lines, the last one cut short with an ellipsis when
// the text runs on. Always as tall as `lines` lines, however short the text, so cards side by
// side keep one height. Coloured from the current palette.
class ClampedLabel : public QWidget
{
    Q_OBJECT
public:
    ClampedLabel(const QString &text, const QFont &font, int lines,
                 ThemedLabel::ColorRole role = &ThemedLabel::ink, QWidget *parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString &text);
    int lines() const { return m_lines; }
    // The lines as drawn at the current width.
    QStringList visibleLines() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QStringList layoutLines(qreal width) const;

    QString m_text;
    QFont m_font;
    int m_lines;
    ThemedLabel::ColorRole m_role;
};

} // namespace kelvo
