#pragma once

#include <QAbstractButton>

namespace kelvo {

// An icon button of the panel: a system symbol centred in a fixed frame, in the panel's ink
// colour, its help text both tooltip and accessible name.
class PanelIconButton : public QAbstractButton
{
    Q_OBJECT
public:
    // The header's and footer's buttons: 16 points, framed 28 × 26.
    PanelIconButton(const QString &symbol, const QString &help, QWidget *parent = nullptr);
    PanelIconButton(const QString &symbol, const QString &help, qreal pointSize, QSize frame,
                    QWidget *parent = nullptr);

    QString symbol() const { return m_symbol; }
    void setSymbol(const QString &symbol);

    QSize sizeHint() const override { return m_frame; }
    QSize minimumSizeHint() const override { return m_frame; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QString m_symbol;
    qreal m_pointSize;
    QSize m_frame;
};

} // namespace kelvo
