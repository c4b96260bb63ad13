#pragma once

#include <QTimer>
#include <QWidget>

namespace kelvo {

// The small indeterminate activity indicator: twelve spokes turning, in the text colour of the
// current appearance. It only turns while shown.
class ActivitySpinner : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kSize = 16;

    explicit ActivitySpinner(QWidget *parent = nullptr);

    bool isSpinning() const { return m_timer.isActive(); }
    QSize sizeHint() const override { return {kSize, kSize}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override;
    void showEvent(QShowEvent *) override;
    void hideEvent(QHideEvent *) override;

private:
    QTimer m_timer;
    int m_step = 0;
};

} // namespace kelvo
