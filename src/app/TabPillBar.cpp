/*
 * Draws the header's capsule of tab pills and slides a highlight to the selected one. A click only
 * writes the tab to AppState; the state's change signal then leads to follow, which updates the
 * pills and starts or skips the slide, so changes made elsewhere take the same path. The bar
 * paints capsule and highlight, and the pills, being child widgets, paint their titles on top.
 * Layout events pass through relayout, which keeps the highlight on the pill's current geometry.
 */
#include "app/TabPillBar.h"

#include "app/KelvoWindowFocus.h"
#include "design/Fonts.h"
#include "design/KelvoFrostPanelBackground.h"
#include "design/Shapes.h"
#include "design/ThemeContext.h"
#include "platform/Accessibility.h"

#include <QEasingCurve>
#include <QEvent>
#include <QFocusEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPaintEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace kelvo {
namespace {

// A spring with a response of 0.34 seconds and a damping fraction of 0.82, played over the
// time it takes to settle; progress in, position out (overshooting a little, as springs do).
constexpr qreal kSpringResponse = 0.34;
constexpr qreal kSpringDamping = 0.82;
constexpr int kSlideMs = 480;

qreal springAt(qreal seconds)
{
    const qreal omega = 2 * M_PI / kSpringResponse;
    const qreal decay = kSpringDamping * omega;
    // The damping must stay below 1: at 1 this frequency is zero and the division below fails.
    // With 0.34 and 0.82 it is about 10.6 radians a second, so the spring peaks after roughly 0.3
    // seconds, about 1 percent past its target.
    const qreal omegaD = omega * std::sqrt(1 - kSpringDamping * kSpringDamping);
    return 1 - std::exp(-decay * seconds) *
                   (std::cos(omegaD * seconds) + decay / omegaD * std::sin(omegaD * seconds));
}

qreal springEasing(qreal progress)
{
    if (progress >= 1) {
        return 1;
    }
    const qreal span = kSlideMs / 1000.0;
    // After 0.48 seconds the raw spring stands at about 1.0007, not 1. Dividing by that value
    // makes the curve end at 1 without a jump, and it still starts at 0.
    return springAt(progress * span) / springAt(span);
}

bool daylightNow()
{
    return !ThemeContext::shared().palette().dark();
}

QRectF insetHalf(const QRectF &rect, qreal width)
{
    // A pen draws half its width on either side of the path, so moving the path in by half keeps
    // the stroke inside the rectangle: 0.8 wide means 0.4 in on each side.
    return rect.adjusted(width / 2, width / 2, -width / 2, -width / 2);
}

} // namespace

TabPill::TabPill(AppState::Tab tab, const QString &title, QWidget *parent)
    : QAbstractButton(parent), m_tab(tab)
{
    setText(title);
    setObjectName(QStringLiteral("pill-") + AppState::rawValue(tab));
    setAccessibleName(title);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(&ThemeContext::shared(), &ThemeContext::changed, this, qOverload<>(&QWidget::update));
}

void TabPill::setSelected(bool selected)
{
    if (selected == m_selected) {
        return;
    }
    m_selected = selected;
    update();
}

QFont TabPill::labelFont() const
{
    return Fonts::system(kFontSize, m_selected ? QFont::DemiBold : QFont::Medium);
}

QColor TabPill::textColor(bool selected, bool daylight)
{
    // The selected pill lies on the highlight, which is dark by daylight and white otherwise.
    // Selected by daylight gives white text on dark; selected in the dark gives black text on
    // white.
    return selected != daylight ? QColor(Qt::black) : QColor(Qt::white);
}

QColor TabPill::textColor() const
{
    return textColor(m_selected, daylightNow());
}

QSize TabPill::sizeHint() const
{
    // Sized for the semibold title, so a pill keeps its width when it is selected.
    const QFontMetricsF metrics(Fonts::system(kFontSize, QFont::DemiBold));
    // Fractional widths are rounded up before padding so the title is not cut: 30.2 becomes 31,
    // plus 24 makes 55.
    return {int(std::ceil(metrics.horizontalAdvance(text()))) + 2 * kPaddingX,
            int(std::ceil(metrics.height())) + 2 * kPaddingY};
}

void TabPill::paintEvent(QPaintEvent *event)
{
    const QFont font = labelFont();
    const QColor ink = textColor();
    const bool focusRing = showsFocusRing();
    const QColor ring = ThemeContext::shared().palette().accent;
    QPainter target(this);
    // The hash is the cache key. Anything new that changes the drawing, such as another colour,
    // has to be added to it, or an old picture could be shown.
    m_picture.paint(target, *this,
                    qHashMulti(0, text(), font.key(), ink.rgba(), focusRing, ring.rgba()),
                    [&](QPainter &p) {
                        p.setRenderHint(QPainter::TextAntialiasing);
                        p.setFont(font);
                        p.setPen(ink);
                        p.drawText(rect(), Qt::AlignCenter, text());
                        if (focusRing) {
                            p.setRenderHint(QPainter::Antialiasing);
                            p.setPen(QPen(ring, 1.5));
                            p.setBrush(Qt::NoBrush);
                            p.drawPath(Shapes::capsule(insetHalf(rect(), 1.5)));
                        }
                    }, event->region());
}

void TabPill::focusInEvent(QFocusEvent *event)
{
    const Qt::FocusReason reason = event->reason();
    if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
        reason == Qt::ShortcutFocusReason) {
        m_keyboardFocus = true;
    } else if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
        m_keyboardFocus = false; // a window coming back keeps what it had
    }
    QAbstractButton::focusInEvent(event);
}

void TabPill::focusOutEvent(QFocusEvent *event)
{
    // Losing focus to another window or a popup keeps the flag, so the ring returns together with
    // the focus.
    if (event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason) {
        m_keyboardFocus = false;
    }
    QAbstractButton::focusOutEvent(event);
}

void TabPill::dropFocusRing()
{
    if (m_keyboardFocus) {
        m_keyboardFocus = false;
        update();
    }
}

const std::vector<std::pair<AppState::Tab, QString>> &TabPillBar::pills()
{
    using Tab = AppState::Tab;
    static const std::vector<std::pair<Tab, QString>> list = {
        {Tab::Sweep, QStringLiteral("Sweep")}, {Tab::Optimize, QStringLiteral("Optimize")},
        {Tab::Apps, QStringLiteral("Apps")},   {Tab::Tune, QStringLiteral("Tune")},
        {Tab::Disk, QStringLiteral("Disk")},   {Tab::Pulse, QStringLiteral("Pulse")},
    };
    return list;
}

QMargins TabPillBar::shadowRoom()
{
    // The shadow falls 3 lower than the capsule, so the room moves from top to bottom: a blur
    // margin of 14 would give 11 above and 17 below. The total height stays the same.
    const int blur = int(std::ceil(Shapes::shadowMargin(kShadowRadius)));
    return {blur, blur - int(kShadowOffsetY), blur, blur + int(kShadowOffsetY)};
}

QColor TabPillBar::highlightColor(bool daylight)
{
    return daylight ? QColor::fromRgbF(0.11f, 0.16f, 0.23f) : QColor(Qt::white);
}

TabPillBar::TabPillBar(AppState &state, QWidget *logoMenu, QWidget *parent)
    : QWidget(parent), m_state(state)
{
    setObjectName(QStringLiteral("pill-bar"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

    auto *row = new QHBoxLayout(this);
    row->setSpacing(kSpacing);
    row->setContentsMargins(shadowRoom() + QMargins(kPadding, kPadding, kPadding, kPadding));

    auto *logoFrame = new QWidget(this);
    logoFrame->setObjectName(QStringLiteral("logo-frame"));
    // The width is fixed even without a logo menu, so the pills keep their place.
    logoFrame->setFixedWidth(kLogoWidth);
    auto *logoLayout = new QVBoxLayout(logoFrame);
    logoLayout->setContentsMargins(0, 0, 0, 0);
    if (logoMenu) {
        logoLayout->addWidget(logoMenu, 0, Qt::AlignCenter);
    }
    row->addWidget(logoFrame, 0, Qt::AlignVCenter);

    for (const auto &[tab, title] : pills()) {
        auto *pill = new TabPill(tab, title, this);
        // The bar watches its pills for moves and resizes, which shift the highlight, and for
        // mouse presses.
        pill->installEventFilter(this);
        // The copy is needed because a structured binding cannot be captured directly before
        // C++20.
        connect(pill, &QAbstractButton::clicked, this, [this, tab = tab] { select(tab); });
        row->addWidget(pill, 0, Qt::AlignVCenter);
        m_pills << pill;
    }

    m_slide.setDuration(kSlideMs);
    QEasingCurve spring;
    spring.setCustomType(&springEasing);
    m_slide.setEasingCurve(spring);
    connect(&m_slide, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_highlight = value.toRectF();
        update();
    });

    connect(&m_state, &AppState::selectedTabChanged, this,
            [this] { follow(!Accessibility::shared().reduceMotion()); });
    connect(&ThemeContext::shared(), &ThemeContext::changed, this, qOverload<>(&QWidget::update));
    connect(&Accessibility::shared(), &Accessibility::changed, this, qOverload<>(&QWidget::update));
    // Marks the starting tab without a slide. The layout may not have placed the pills yet;
    // relayout corrects the highlight once it has.
    follow(false);
}

TabPill *TabPillBar::pill(AppState::Tab tab) const
{
    for (TabPill *pill : m_pills) {
        if (pill->tab() == tab) {
            return pill;
        }
    }
    return nullptr;
}

TabPill *TabPillBar::selectedPill() const
{
    return pill(m_state.selectedTab());
}

void TabPillBar::select(AppState::Tab tab)
{
    // The slide itself follows the state change; Reduce Motion only drops the animation.
    m_state.setSelectedTab(tab);
    // Runs even if the tab was already selected, so a click on the current pill still brings the
    // window forward.
    KelvoWindowFocus::showMainWindow();
}

QRectF TabPillBar::targetRect() const
{
    TabPill *selected = selectedPill();
    return selected ? QRectF(selected->geometry()) : QRectF();
}

void TabPillBar::follow(bool animate)
{
    for (TabPill *pill : m_pills) {
        // Titles change weight and colour at once, while the highlight may still be on its way.
        pill->setSelected(pill->tab() == m_state.selectedTab());
    }
    const QRectF target = targetRect();
    m_slide.stop();
    // A slide needs a place to start and one to end. Coming from a tab without a pill, the
    // highlight is empty and simply appears at its target; going to such a tab, it vanishes. A
    // hidden bar does not animate either.
    if (animate && !m_highlight.isEmpty() && !target.isEmpty() && isVisible()) {
        // The highlight holds the last position drawn, so a slide cut short by a new choice
        // continues from there.
        m_slide.setStartValue(m_highlight);
        m_slide.setEndValue(target);
        m_slide.start();
    } else {
        m_highlight = target;
    }
    update();
}

bool TabPillBar::event(QEvent *event)
{
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Resize) {
        relayout();
    }
    return handled;
}

bool TabPillBar::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        // Pills take no focus from the mouse, so a ring left by the keyboard would mark a
        // second pill beside the one picked.
        for (TabPill *pill : m_pills) {
            pill->dropFocusRing();
        }
    }
    if (event->type() == QEvent::Move || event->type() == QEvent::Resize) {
        relayout();
    }
    // The base filter returns false, so the pill still receives the event and its click works.
    return QWidget::eventFilter(watched, event);
}

void TabPillBar::relayout()
{
    // The pills were laid out anew: a slide heads for the pill's new place, a resting
    // highlight moves there at once.
    const QRectF target = targetRect();
    if (isSliding()) {
        // Only the end moves: the running slide keeps its start and its elapsed time.
        m_slide.setEndValue(target);
    } else if (m_highlight != target) {
        m_highlight = target;
        update();
    }
}

void TabPillBar::paintEvent(QPaintEvent *event)
{
    const KelvoThemePalette palette = ThemeContext::shared().palette();
    const bool solid = KelvoFrostPanelBackground::solid();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);

    // Removes the same margins the constructor added for the shadow, leaving the capsule itself.
    const QRectF capsuleRect = QRectF(rect()).marginsRemoved(shadowRoom().toMarginsF());
    const QColor shadowColor = Shapes::withOpacity(palette.mound, kShadowOpacity);
    // The highlight is left out of the key, so the frames of a slide can reuse this picture.
    m_capsule.paint(
        p, *this,
        qHashMulti(0, shadowColor.rgba(), palette.frostTint.rgba(), palette.frostEdge.rgba(),
                   solid),
        [&](QPainter &c) {
            c.setRenderHint(QPainter::Antialiasing);
            const qreal dpr = devicePixelRatioF();
            // The shadow image has its own cache, because a change of tint, edge or solidity
            // redraws the capsule but leaves the shadow as it was. A new size, colour or pixel
            // ratio makes a new one.
            if (m_shadow.isNull() || m_shadowSize != capsuleRect.size() ||
                m_shadowColor != shadowColor.rgba() || m_shadow.devicePixelRatio() != dpr) {
                m_shadow =
                    Shapes::softShadow(Shapes::capsule(QRectF(QPointF(), capsuleRect.size())),
                                       shadowColor, kShadowRadius, dpr);
                m_shadowSize = capsuleRect.size();
                m_shadowColor = shadowColor.rgba();
            }
            const qreal margin = Shapes::shadowMargin(kShadowRadius);
            // The image is larger than the capsule by the blur margin on each side, so it starts
            // that far up and left, then drops by the shadow's offset.
            c.drawImage(capsuleRect.topLeft() + QPointF(-margin, -margin + kShadowOffsetY),
                        m_shadow);
            c.fillPath(Shapes::capsule(capsuleRect),
                       Shapes::withOpacity(palette.frostTint, solid ? 1 : kFillOpacity));
            c.setPen(QPen(palette.frostEdge, kBorderWidth));
            c.setBrush(Qt::NoBrush);
            c.drawPath(Shapes::capsule(insetHalf(capsuleRect, kBorderWidth)));
        }, event->region());

    // Painted over the cached capsule and beneath the pills' titles. The rectangle is empty on
    // tabs without a pill, and nothing is drawn.
    if (!m_highlight.isEmpty()) {
        p.fillPath(Shapes::capsule(m_highlight), highlightColor(!palette.dark()));
    }
}

} // namespace kelvo
