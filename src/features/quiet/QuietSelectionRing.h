#pragma once

#include <QVariantAnimation>
#include <QWidget>

namespace kelvo {

// The Optimize screen's ring: how much of the catalogue an apply would use, as an accent arc
// that starts at the top and grows clockwise over a faint full circle, with the count and
// "selected" in the middle. A new count eases the arc over 0.32 s, or jumps there under
// Reduce Motion.
class QuietSelectionRing : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kSize = 88;
    static constexpr qreal kLineWidth = 7;
    static constexpr int kAnimationMs = 320;

    explicit QuietSelectionRing(QWidget *parent = nullptr);

    void setCount(int count, int total, bool animate);
    int count() const { return m_count; }
    // The arc's fraction as the ring ends up.
    qreal fraction() const { return m_target; }
    // The fraction drawn now.
    qreal shownFraction() const { return m_shown; }
    bool isAnimating() const { return m_animation.state() == QAbstractAnimation::Running; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    int m_count = 0;
    qreal m_target = 0;
    qreal m_shown = 0;
    QVariantAnimation m_animation;
};

} // namespace kelvo
