#pragma once

#include "design/PaintCache.h"
#include "state/AppState.h"

#include <QAbstractButton>
#include <QImage>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

#include <vector>

namespace kelvo {

// One pill of the bar: its title, semibold while its tab is selected and medium otherwise.
class TabPill : public QAbstractButton
{
    Q_OBJECT
public:
    static constexpr qreal kFontSize = 13;
    static constexpr int kPaddingX = 12;
    static constexpr int kPaddingY = 7;

    TabPill(AppState::Tab tab, const QString &title, QWidget *parent = nullptr);

    AppState::Tab tab() const { return m_tab; }
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);

    QFont labelFont() const;
    // Black when exactly one of "selected" and daylight holds, white otherwise.
    QColor textColor() const;
    static QColor textColor(bool selected, bool daylight);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // The focus ring shows only while the pill holds focus that came from the keyboard.
    bool showsFocusRing() const { return hasFocus() && m_keyboardFocus; }
    // The mouse picked a pill: no keyboard focus to show any more.
    void dropFocusRing();

protected:
    void paintEvent(QPaintEvent *) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    AppState::Tab m_tab;
    bool m_selected = false;
    bool m_keyboardFocus = false;
    PaintCache m_picture;
};

// The capsule at the centre of the header: the logo menu, then one pill per tab that has one.
// A pill selects its tab and brings the main window forward; the highlight slides to it.
class TabPillBar : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kSpacing = 2;
    static constexpr int kPadding = 4;
    static constexpr int kLogoWidth = 28;
    static constexpr qreal kFillOpacity = 0.79;
    static constexpr qreal kBorderWidth = 0.8;
    static constexpr qreal kShadowOpacity = 0.14;
    static constexpr qreal kShadowRadius = 7;
    static constexpr qreal kShadowOffsetY = 3;

    // The tabs with a pill, in pill order, and their titles.
    static const std::vector<std::pair<AppState::Tab, QString>> &pills();

    // `logoMenu` goes first, in a frame 28 points wide; the bar takes it over.
    explicit TabPillBar(AppState &state, QWidget *logoMenu = nullptr, QWidget *parent = nullptr);

    TabPill *pill(AppState::Tab tab) const;
    QList<TabPill *> allPills() const { return m_pills; }
    // The selected pill, or none on tabs without a pill.
    TabPill *selectedPill() const;

    // The selected pill's background: a capsule of dark blue-grey by daylight, white otherwise.
    static QColor highlightColor(bool daylight);
    // Where the highlight is drawn now (empty when no pill is selected).
    QRectF highlightRect() const { return m_highlight; }
    bool isSliding() const { return m_slide.state() == QAbstractAnimation::Running; }

    // Room around the capsule for its shadow; the owner subtracts it from its own spacing.
    static QMargins shadowRoom();

protected:
    void paintEvent(QPaintEvent *) override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void select(AppState::Tab tab);
    void follow(bool animate);
    void relayout();
    QRectF targetRect() const;

    AppState &m_state;
    QList<TabPill *> m_pills;
    QRectF m_highlight;
    QVariantAnimation m_slide;
    QImage m_shadow;
    QSizeF m_shadowSize;
    QRgb m_shadowColor = 0;
    PaintCache m_capsule; // shadow, fill and edge; the highlight moves over it
};

} // namespace kelvo
