#pragma once

#include <QTimer>
#include <QWidget>

namespace kelvo {

// A determinate progress bar: a slim rounded track filled from the leading edge in the
// palette's accent by a fraction clamped to 0...1.
class LinearProgressBar : public QWidget
{
    Q_OBJECT
public:
    static constexpr qreal kHeight = 6;

    explicit LinearProgressBar(QWidget *parent = nullptr);

    // Any value; shown clamped: at or below 0 empty, above 1 full. A value ends the
    // indeterminate state.
    void setValue(double fraction);
    double value() const { return m_value; }
    // No fraction known: a short segment sweeps along the track (it stands still under Reduce
    // Motion).
    void setIndeterminate(bool indeterminate);
    bool isIndeterminate() const { return m_indeterminate; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;
    void showEvent(QShowEvent *) override;
    void hideEvent(QHideEvent *) override;

private:
    void updateSweep();

    double m_value = 0;
    bool m_indeterminate = false;
    QTimer m_sweep;
    int m_phase = 0;
};

} // namespace kelvo
