#pragma once

#include "design/ThemedLabel.h"

#include <QWidget>

namespace kelvo {

// A system symbol on its own, sized to its glyph, in a colour of the current palette.
class PanelSymbol : public QWidget
{
    Q_OBJECT
public:
    PanelSymbol(const QString &symbol, qreal pointSize, ThemedLabel::ColorRole role,
                QWidget *parent = nullptr);

    QString symbol() const { return m_symbol; }
    void setSymbol(const QString &symbol);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QString m_symbol;
    qreal m_pointSize;
    ThemedLabel::ColorRole m_role;
};

} // namespace kelvo
