#pragma once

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

    // Any value; shown clamped: at or below 0 empty, above 1 full.
    void setValue(double fraction);
    double value() const { return m_value; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    double m_value = 0;
};

} // namespace kelvo
