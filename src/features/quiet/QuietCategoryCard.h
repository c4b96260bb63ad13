#pragma once

#include "core/services/QuietCategory.h"

#include <QAbstractButton>
#include <QVariantAnimation>

namespace kelvo {

class ClampedLabel;
class KelvoGlassCard;

// One category of the tweak catalogue as a card: its icon tile, how many of its rows are
// chosen ("2 of 6"), its name and its rows' titles. An accent border shows while a row is
// chosen; a hovered card lifts by 3 points. Clicking it opens the category's options.
class QuietCategoryCard : public QAbstractButton
{
    Q_OBJECT
public:
    static constexpr qreal kLift = 3;
    static constexpr int kLiftMs = 150;
    static constexpr qreal kBorderWidth = 1.5;
    static constexpr qreal kBorderOpacity = 0.85;
    static constexpr qreal kBorderRadius = 16;

    // The category's system symbol and its colour.
    static QString icon(QuietCategory category);
    static QColor color(QuietCategory category);

    explicit QuietCategoryCard(QuietCategory category, QWidget *parent = nullptr);

    QuietCategory category() const { return m_category; }
    void setCounts(int on, int total);
    QString countText() const;
    bool bordered() const { return m_on > 0; }
    QString titles() const;

    // Lifted while hovered (never under Reduce Motion); eased over 0.15 s when animated.
    void setLifted(bool lifted, bool animate);
    bool lifted() const { return m_lifted; }
    // How far the card is raised now, 0 to 3.
    qreal lift() const { return m_lift; }
    bool isAnimating() const { return m_animation.state() == QAbstractAnimation::Running; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void hoverChanged(bool hovered);

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;
    void enterEvent(QEnterEvent *) override;
    void leaveEvent(QEvent *) override;

private:
    class Border;
    class CountChip;
    void place();

    QuietCategory m_category;
    int m_on = 0;
    int m_total = 0;
    bool m_lifted = false;
    qreal m_lift = 0;
    QVariantAnimation m_animation;
    KelvoGlassCard *m_body;
    Border *m_border;
    CountChip *m_chip;
};

} // namespace kelvo
