#pragma once

#include <QWidget>

namespace kelvo {

class ShrinkingLabel;

// A header chip: one line of 10-point medium text (shrinking to 0.75 before it is cut) on a
// capsule of ink at 0.09, padded 6 × 3; the text is also its plain-text tooltip.
class PanelChip : public QWidget
{
    Q_OBJECT
public:
    explicit PanelChip(const QString &text = QString(), QWidget *parent = nullptr);

    QString text() const;
    void setText(const QString &text);
    ShrinkingLabel *label() const { return m_label; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    ShrinkingLabel *m_label;
};

} // namespace kelvo
