#pragma once

#include <QTimer>
#include <QWidget>

namespace kelvo {

// A slim progress bar: a rounded track filled from the leading edge in the palette's accent by a
// fraction clamped to 0...1, or, indeterminate, a short accent segment sweeping along it (it
// only moves while shown).
class LinearProgressBar : public QWidget
{
    Q_OBJECT
public:
    static constexpr qreal kHeight = 6;

    explicit LinearProgressBar(QWidget *parent = nullptr);

    // Any value; shown clamped: at or below 0 empty, above 1 full.
    void setValue(double fraction);
    double value() const { return m_value; }
    void setIndeterminate(bool on);
    bool isIndeterminate() const { return m_indeterminate; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;
    void showEvent(QShowEvent *) override;
    void hideEvent(QHideEvent *) override;

private:
    void syncTimer();

    double m_value = 0;
    bool m_indeterminate = false;
    QTimer m_sweep;
    int m_phase = 0;
};

} // namespace kelvo
