/*
 * Paints the frosted panel and keeps one placed behind a target widget. paint() is the entry: with
 * a cache it renders shadow, fill and edge through paintDirect into an image and copies that image
 * until size, sub-pixel place, pixel ratio, solidity or colours change. kelvoFrostPanel creates
 * the panel and a PanelFollower, which listens to the target's events and repeats its geometry,
 * visibility and stacking on the panel.
 */
#include "design/KelvoFrostPanelBackground.h"

#include "design/Shapes.h"
#include "design/ThemeContext.h"
#include "platform/Accessibility.h"

#include <QEvent>
#include <QLinearGradient>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <iterator>

namespace kelvo {

using Shapes::withOpacity;

KelvoFrostPanelBackground::KelvoFrostPanelBackground(QWidget *parent) : QWidget(parent)
{
    // The panel reaches past its target by the shadow room, so without this it could take clicks
    // meant for widgets it overlaps.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    // Palette and solidity are read at paint time, so a repaint is all a change needs.
    connect(&ThemeContext::shared(), &ThemeContext::changed, this, qOverload<>(&QWidget::update));
    connect(&Accessibility::shared(), &Accessibility::changed, this, qOverload<>(&QWidget::update));
}

void KelvoFrostPanelBackground::setShadowRoom(const QMargins &room)
{
    m_room = room;
    update();
}

QMargins KelvoFrostPanelBackground::defaultShadowRoom()
{
    // Rounded up to whole units so the blur is not cut off. The bottom gets 4 more because the
    // shadow is shifted down by that much.
    const int m = int(std::ceil(Shapes::shadowMargin(kShadowBlur)));
    return {m, m, m, m + int(kShadowOffsetY)};
}

QRectF KelvoFrostPanelBackground::panelRect() const
{
    return QRectF(rect()).marginsRemoved(m_room.toMarginsF());
}

bool KelvoFrostPanelBackground::solid()
{
    const Accessibility &a = Accessibility::shared();
    return a.reduceTransparency() || a.increaseContrast();
}

KelvoFrostPanelBackground::Fill KelvoFrostPanelBackground::fillFor(const KelvoThemePalette &palette,
                                                                   bool solid)
{
    return {withOpacity(palette.frostTint, solid ? 1 : 0.87),
            withOpacity(palette.frostTint, solid ? 1 : 0.73)};
}

KelvoFrostPanelBackground::Border
KelvoFrostPanelBackground::borderFor(const KelvoThemePalette &palette)
{
    return {palette.frostEdge, withOpacity(palette.frostEdge, 0.3),
            withOpacity(palette.frostEdge, 0.6)};
}

void KelvoFrostPanelBackground::paint(QPainter &p, const QRectF &frame,
                                      const KelvoThemePalette &palette, bool solid,
                                      ShadowCache *cache, const QRegion &dirty)
{
    if (frame.isEmpty())
        return;
    // Without a cache the shadow is blurred anew on each call.
    if (!cache) {
        ShadowCache local;
        paintDirect(p, frame, palette, solid, local);
        return;
    }
    const qreal dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    // A scaled or rotated painter would resample the finished image, so the panel is drawn
    // directly; the blurred shadow is still reused.
    if (p.transform().type() > QTransform::TxTranslate) {
        paintDirect(p, frame, palette, solid, *cache);
        return;
    }
    // The panel image starts on a device pixel; the frame keeps its place within that pixel.
    const QPointF device = p.transform().map(frame.topLeft()) * dpr;
    // The fraction of a device pixel at which the frame starts: a corner at 11 with a ratio of 1.5
    // lies at 16.5, giving 0.5. Using floor keeps it from 0 up to 1 for negative positions too.
    const QPointF phase(device.x() - std::floor(device.x()), device.y() - std::floor(device.y()));
    const QRgb colors[3] = {palette.frostTint.rgba(), palette.frostEdge.rgba(),
                            palette.mound.rgba()};
    ShadowCache &c = *cache;
    // These are the inputs that change what paintDirect draws. If it comes to use another palette
    // colour, that colour must join the comparison, or an old image would be shown after a theme
    // change.
    if (c.panel.isNull() || c.panelSize != frame.size() || c.panelPhase != phase ||
        c.panelDpr != dpr || c.panelSolid != solid ||
        !std::equal(std::begin(colors), std::end(colors), std::begin(c.panelColors))) {
        const qreal margin = Shapes::shadowMargin(kShadowBlur);
        const QRectF local(phase / dpr, frame.size());
        // Shadow below, fill and edge: all the panel paints.
        const QRectF covered =
            local.adjusted(-margin, -margin + kShadowOffsetY, margin, margin + kShadowOffsetY)
                .united(local);
        // Moves the image's corner out to a whole device pixel: a left edge of -15.7 at ratio 2 is
        // -31.4 pixels, floored to -32, so the image starts at -16.
        const QPointF start(std::floor(covered.left() * dpr) / dpr,
                            std::floor(covered.top() * dpr) / dpr);
        const QSize pixels(int(std::ceil((covered.right() - start.x()) * dpr)) + 1,
                           int(std::ceil((covered.bottom() - start.y()) * dpr)) + 1);
        c.panel = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        // Set before the painter is opened, so drawing uses logical units and paintDirect reads
        // the same ratio from the image for its shadow.
        c.panel.setDevicePixelRatio(dpr);
        c.panel.fill(Qt::transparent);
        QPainter painter(&c.panel);
        painter.translate(-start);
        // The shadow is stored in the same cache, so when only the phase or the solidity changed,
        // the image is redrawn without a new blur.
        paintDirect(painter, local, palette, solid, c);
        // Taking the phase off again makes the later copy land on a whole pixel: with the frame at
        // 16.5 and the start at -20, both in device pixels, the origin is -20.5 and the image goes
        // to -4.
        c.panelOrigin = start - phase / dpr;
        c.panelSize = frame.size();
        c.panelPhase = phase;
        c.panelDpr = dpr;
        c.panelSolid = solid;
        std::copy(std::begin(colors), std::end(colors), std::begin(c.panelColors));
    }
    const QPointF at = frame.topLeft() + c.panelOrigin;
    // An empty region means no limit, not that there is nothing to paint.
    if (dirty.isEmpty()) {
        p.drawImage(at, c.panel);
    } else {
        Shapes::copyWithin(p, at, c.panel, dirty);
    }
}

void KelvoFrostPanelBackground::paintDirect(QPainter &p, const QRectF &frame,
                                            const KelvoThemePalette &palette, bool solid,
                                            ShadowCache &shadow)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QPainterPath shape = Shapes::continuousRoundedRect(frame, kCornerRadius);

    // Shadow, blurred once per size and colour.
    const QColor shadowColor = withOpacity(palette.mound, kShadowOpacity);
    const qreal dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    // Solidity is left out because it alters only the fill, and the position because the shape is
    // blurred at the origin and moved when drawn.
    if (shadow.image.isNull() || shadow.size != frame.size() || shadow.dpr != dpr ||
        shadow.color != shadowColor.rgba()) {
        shadow.image = Shapes::softShadow(
            Shapes::continuousRoundedRect(QRectF(QPointF(0, 0), frame.size()), kCornerRadius),
            shadowColor, kShadowBlur, dpr);
        shadow.size = frame.size();
        shadow.dpr = dpr;
        shadow.color = shadowColor.rgba();
    }
    const qreal margin = Shapes::shadowMargin(kShadowBlur);
    // The image has the blur margin around the shape, so it is drawn that much further left and
    // up, then lowered by the shadow offset.
    p.drawImage(frame.topLeft() + QPointF(-margin, -margin + kShadowOffsetY), shadow.image);

    const Fill fill = fillFor(palette, solid);
    QLinearGradient fillGradient(frame.topLeft(), frame.bottomRight());
    fillGradient.setColorAt(0, fill.top);
    fillGradient.setColorAt(1, fill.bottom);
    p.fillPath(shape, fillGradient);

    // Stroked inside the edge: the shape inset by half the line width.
    const qreal half = kBorderWidth / 2;
    // With a width of 0.9 the path is inset by 0.45 and its radius drops from 18 to 17.55, so the
    // stroke covers the outermost 0.9 of the frame and does not spill over it.
    const QPainterPath edge = Shapes::continuousRoundedRect(
        frame.adjusted(half, half, -half, -half), kCornerRadius - half);
    const Border border = borderFor(palette);
    QLinearGradient edgeGradient(frame.topLeft(), frame.bottomRight());
    edgeGradient.setColorAt(0, border.first);
    edgeGradient.setColorAt(0.5, border.middle);
    edgeGradient.setColorAt(1, border.last);
    QPen pen(QBrush(edgeGradient), kBorderWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    p.strokePath(edge, pen);
    p.restore();
}

void KelvoFrostPanelBackground::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    paint(p, panelRect(), ThemeContext::shared().palette(), solid(), &m_shadow, event->region());
}

namespace {

// Keeps a panel behind its target: a sibling under the same parent, grown by the shadow room,
// or, for a window of its own, a child filling it.
class PanelFollower : public QObject
{
public:
    // The target owns the follower, so m_target stays valid for as long as events arrive. The
    // panel may be deleted separately, hence the guarded pointer.
    PanelFollower(QWidget *target, KelvoFrostPanelBackground *panel)
        : QObject(target), m_target(target), m_panel(panel)
    {
        target->installEventFilter(this);
        rehome();
    }

    bool eventFilter(QObject *, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
        // Sent also while the window is not on screen yet, when Show and Hide are not.
        case QEvent::ShowToParent:
        case QEvent::HideToParent:
        case QEvent::ZOrderChange:
            follow();
            break;
        case QEvent::ParentChange:
            rehome();
            break;
        default:
            break;
        }
        // Only watches: the target still receives each event.
        return false;
    }

private:
    // Chooses between the two placements. A target built without a parent counts as a window and
    // first holds the panel as its child; when it is put into a layout, ParentChange moves the
    // panel out to be its sibling. setParent hides a widget, so the follow() at the end is also
    // what brings the panel back.
    void rehome()
    {
        if (!m_panel)
            return;
        QWidget *parent = m_target->parentWidget();
        if (parent && !m_target->isWindow()) {
            if (m_panel->parentWidget() != parent)
                m_panel->setParent(parent);
            // Must precede follow(), which adds this room to the target's geometry.
            m_panel->setShadowRoom(KelvoFrostPanelBackground::defaultShadowRoom());
        } else {
            if (m_panel->parentWidget() != m_target)
                m_panel->setParent(m_target);
            m_panel->setShadowRoom({});
        }
        follow();
    }

    void follow()
    {
        if (!m_panel || m_following)
            return;
        // Stops re-entry if placing the panel leads to another event of the target.
        m_following = true;
        if (m_panel->parentWidget() == m_target) {
            m_panel->setGeometry(m_target->rect());
            m_panel->lower();
            m_panel->show();
        } else {
            // With room of 12, 12, 12 and 16, a target at (10, 10) sized 100 by 50 gives a panel
            // at (-2, -2) sized 124 by 78; panelRect() takes the same room off again and matches
            // the target.
            m_panel->setGeometry(m_target->geometry().marginsAdded(m_panel->shadowRoom()));
            // isHidden() reports the target's own state even while its window is not shown yet;
            // isVisible() would be false then.
            m_panel->setVisible(!m_target->isHidden());
            m_panel->stackUnder(m_target);
        }
        m_following = false;
    }

    QWidget *m_target;
    QPointer<KelvoFrostPanelBackground> m_panel;
    bool m_following = false;
};

} // namespace

KelvoFrostPanelBackground *kelvoFrostPanel(QWidget *target)
{
    auto *panel = new KelvoFrostPanelBackground;
    // The panel may live under another parent: it goes when the target goes.
    QObject::connect(target, &QObject::destroyed, panel, &QObject::deleteLater);
    // Not leaked: the target becomes its parent. The constructor also gives the panel its first
    // parent and position.
    new PanelFollower(target, panel);
    return panel;
}

} // namespace kelvo
