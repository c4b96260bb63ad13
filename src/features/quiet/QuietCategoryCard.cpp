/*
 * Builds a button whose look comes entirely from child widgets: a glass body with the tile, chip
 * and labels, and an outline above it. setCounts() feeds the chip and the outline. setLifted()
 * changes m_lift, at once or through the animation, and place() turns it into the geometry that
 * body and outline share. Hovering just emits hoverChanged(), so the card rises when a listener
 * answers with setLifted().
 */
#include "features/quiet/QuietCategoryCard.h"

#include "core/services/QuietAICatalog.h"
#include "design/ClampedLabel.h"
#include "design/Fonts.h"
#include "design/KelvoGlassCard.h"
#include "design/Shapes.h"
#include "design/Symbols.h"
#include "design/TabularDigits.h"
#include "design/TextStyle.h"
#include "design/ThemeContext.h"
#include "design/ThemedLabel.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace kelvo {
namespace {

using Hue = KelvoThemePalette::Hue;

// The category's icon in white on a rounded tile of its colour.
class IconTile : public QWidget
{
public:
    static constexpr int kSize = 36;
    static constexpr qreal kRadius = 11;

    IconTile(QString symbol, QColor color, QWidget *parent = nullptr)
        : QWidget(parent), m_symbol(std::move(symbol)), m_color(std::move(color))
    {
        setFixedSize(kSize, kSize);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Runs from a slightly lighter shade at the top to a slightly darker one at the bottom,
        // both derived from the one category colour.
        QLinearGradient gradient(0, 0, 0, kSize);
        gradient.setColorAt(0, m_color.lighter(118));
        gradient.setColorAt(1, m_color.darker(108));
        p.fillPath(Shapes::continuousRoundedRect(QRectF(rect()), kRadius), gradient);
        // The title 3 text style.
        Symbols::paint(p, QRectF(rect()), m_symbol, Qt::white, 15);
    }

private:
    QString m_symbol;
    QColor m_color;
};

// Used for both measuring and drawing the chip, so the size hint fits the text that is painted.
QFont chipFont()
{
    return TextStyle::caption(QFont::Bold);
}

} // namespace

// "2 of 6" on a capsule, digits of equal width.
class QuietCategoryCard::CountChip : public QWidget
{
public:
    static constexpr qreal kPaddingX = 9;
    static constexpr qreal kPaddingY = 4;

    explicit CountChip(QWidget *parent = nullptr) : QWidget(parent)
    {
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        // The colours are read from the theme on each paint, so a repaint is enough to follow a
        // theme change.
        connect(&ThemeContext::shared(), &ThemeContext::changed, this,
                qOverload<>(&QWidget::update));
    }

    void setText(const QString &text)
    {
        m_text = text;
        // The width depends on the text: going from "2 of 6" to "10 of 12" needs a wider chip, and
        // the layout asks for the new hint only after this call.
        updateGeometry();
        update();
    }

    QSize sizeHint() const override
    {
        const QFontMetricsF fm(chipFont());
        // Rounded up so the text is never squeezed: a text 31.2 wide plus 18 of padding gives
        // 49.2, so the chip is 50 wide.
        return {int(std::ceil(TabularDigits::width(fm, m_text) + 2 * kPaddingX)),
                int(std::ceil(fm.height() + 2 * kPaddingY))};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const KelvoThemePalette palette = ThemeContext::shared().palette();
        p.fillPath(Shapes::capsule(QRectF(rect())), palette.chipFill);
        p.setFont(chipFont());
        p.setPen(palette.ink);
        TabularDigits::draw(p, QRectF(rect()), Qt::AlignHCenter, m_text);
    }

private:
    QString m_text;
};

// The accent outline laid over the card while one of its rows is chosen.
class QuietCategoryCard::Border : public QWidget
{
public:
    explicit Border(QWidget *parent) : QWidget(parent)
    {
        // The outline covers the whole card, so without this it would take the clicks meant for
        // the button below.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        connect(&ThemeContext::shared(), &ThemeContext::changed, this,
                qOverload<>(&QWidget::update));
    }

    void setShown(bool shown)
    {
        if (shown != m_shown) {
            m_shown = shown;
            update();
        }
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (!m_shown) {
            return;
        }
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // A pen is centred on its path, so the path moves in by half the width, 0.75, on every
        // side. Otherwise the outer half of the stroke would be cut off at the widget's edge.
        const qreal half = kBorderWidth / 2;
        const QRectF frame = QRectF(rect()).adjusted(half, half, -half, -half);
        p.setPen(QPen(Shapes::withOpacity(ThemeContext::shared().palette().accent, kBorderOpacity),
                      kBorderWidth));
        p.setBrush(Qt::NoBrush);
        p.drawPath(Shapes::continuousRoundedRect(frame, kBorderRadius));
    }

private:
    bool m_shown = false;
};

QString QuietCategoryCard::icon(QuietCategory category)
{
    switch (category.value()) {
    case QuietCategory::Intelligence:
        return QStringLiteral("sparkles");
    case QuietCategory::Privacy:
        return QStringLiteral("hand.raised.fill");
    case QuietCategory::Apps:
        return QStringLiteral("square.grid.2x2.fill");
    case QuietCategory::Annoyances:
        return QStringLiteral("bell.slash.fill");
    case QuietCategory::Finder:
        return QStringLiteral("folder.fill");
    case QuietCategory::Dock:
        return QStringLiteral("dock.rectangle");
    case QuietCategory::Typing:
        return QStringLiteral("keyboard.fill");
    }
    return QString();
}

QColor QuietCategoryCard::color(QuietCategory category)
{
    // The category's value is the index, so the seven entries must stay in the order of those
    // values, and a new category needs its own entry here.
    static const Hue hues[] = {Hue::Purple, Hue::Indigo, Hue::Pink, Hue::Blue,
                               Hue::Teal,   Hue::Orange, Hue::Cyan};
    return KelvoThemePalette::hue(hues[category.value()]);
}

QuietCategoryCard::QuietCategoryCard(QuietCategory category, QWidget *parent)
    : QAbstractButton(parent), m_category(category), m_body(new KelvoGlassCard(16, this)),
      m_border(new Border(this)), m_chip(new CountChip)
{
    // The button has no text of its own, so assistive tools get the category's name from here.
    setAccessibleName(category.rawValue());
    setFocusPolicy(Qt::TabFocus);
    // The width follows the layout while the height stays at sizeHint(), which includes the room
    // for the lift.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Every click goes to the card itself.
    m_body->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Labels inside draw in the window's text colour, not a button's.
    m_body->setBackgroundRole(QPalette::Window);

    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(9);
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    row->addWidget(new IconTile(icon(category), color(category)), 0, Qt::AlignVCenter);
    row->addStretch(1);
    // The chip was created without a parent; the content widget adopts it through this row's
    // layout.
    m_chip->setObjectName(QStringLiteral("quiet-card-count"));
    row->addWidget(m_chip, 0, Qt::AlignVCenter);
    row->addWidget(new SymbolLabel(QStringLiteral("chevron.right"), QString(),
                                   TextStyle::caption(QFont::Bold)),
                   0, Qt::AlignVCenter);
    column->addLayout(row);
    auto *name = new ThemedLabel(category.rawValue(), Fonts::system(16, QFont::DemiBold));
    name->setObjectName(QStringLiteral("quiet-card-name"));
    column->addWidget(name);
    // The local variable hides the method of the same name, hence the explicit this.
    auto *titles =
        new ClampedLabel(this->titles(), TextStyle::callout(), 2, &ThemedLabel::secondaryInk);
    titles->setObjectName(QStringLiteral("quiet-card-titles"));
    column->addWidget(titles);
    m_body->setContent(content);

    m_animation.setDuration(kLiftMs);
    m_animation.setEasingCurve(QEasingCurve::OutCubic);
    // The animation drives just the number; place() moves the widgets at every step.
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_lift = value.toReal();
        place();
    });
    m_border->raise();
    // Gives the chip its first text, "0 of 0", and keeps the outline hidden until real counts
    // arrive.
    setCounts(0, 0);
}

// Lists the category's tweaks in catalogue order, whether they are chosen or not.
QString QuietCategoryCard::titles() const
{
    QStringList titles;
    for (const QuietTweak &tweak : QuietAICatalog::tweaks()) {
        if (tweak.category == m_category) {
            titles << tweak.title;
        }
    }
    return titles.join(QStringLiteral(" · "));
}

void QuietCategoryCard::setCounts(int on, int total)
{
    m_on = on;
    m_total = total;
    m_chip->setText(countText());
    m_border->setShown(on > 0);
}

QString QuietCategoryCard::countText() const
{
    return QStringLiteral("%1 of %2").arg(m_on).arg(m_total);
}

void QuietCategoryCard::setLifted(bool lifted, bool animate)
{
    // A repeated animated call leaves a running animation alone. A repeated call without animation
    // must still get through while one runs, so that it can jump to the end.
    if (lifted == m_lifted && (animate || !isAnimating())) {
        return;
    }
    m_lifted = lifted;
    const qreal target = lifted ? kLift : 0;
    m_animation.stop();
    // Starts from the present height, so a reversal halfway does not jump: a card at 1.2 sinks
    // from 1.2 to 0. When the card is already at the target, the value is simply set below.
    if (animate && m_lift != target) {
        m_animation.setStartValue(m_lift);
        m_animation.setEndValue(target);
        m_animation.start();
        return;
    }
    m_lift = target;
    place();
}

QSize QuietCategoryCard::sizeHint() const
{
    // The extra 3 points are the space the card travels in; without them the body would be shorter
    // than its content needs.
    return m_body->sizeHint() + QSize(0, int(kLift));
}

QSize QuietCategoryCard::minimumSizeHint() const
{
    // The small width lets a layout make the card narrower than its labels would like, while the
    // height is kept in full.
    return {10, sizeHint().height()};
}

void QuietCategoryCard::place()
{
    // The card rests kLift below the top of its frame, so the lift stays inside it.
    const QRect body(0, int(std::round(kLift - m_lift)), width(), height() - int(kLift));
    // In a frame 103 high the body is always 100 high: its top is at 3 at rest, at 2 with a lift
    // of 1.2 (1.8 rounded) and at 0 when fully lifted. The outline gets the same rectangle so that
    // the two never drift apart.
    m_body->setGeometry(body);
    m_border->setGeometry(body);
}

// QAbstractButton leaves this method pure virtual, so it has to exist; the children do all the
// drawing.
void QuietCategoryCard::paintEvent(QPaintEvent *)
{
}

void QuietCategoryCard::resizeEvent(QResizeEvent *)
{
    // Body and outline are in no layout, so they have to be placed by hand whenever the size
    // changes.
    place();
}

void QuietCategoryCard::enterEvent(QEnterEvent *)
{
    emit hoverChanged(true);
}

void QuietCategoryCard::leaveEvent(QEvent *)
{
    emit hoverChanged(false);
}

} // namespace kelvo
