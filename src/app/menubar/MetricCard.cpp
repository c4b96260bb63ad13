/*
 * Builds a card's labels and graph once, then refills them in place. The constructor makes the
 * labels empty through line(), sets title and subtitle side by side above the value, graph and
 * detail, and gives the graph the spare height. set() later pushes a reading into those same
 * widgets without touching the layout. The background is painted by the PanelGlass base.
 */
#include "app/menubar/MetricCard.h"

#include "design/Fonts.h"
#include "design/PlainToolTip.h"
#include "design/Shapes.h"
#include "design/ShrinkingLabel.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace kelvo {

namespace {

constexpr qreal kShrink = 0.72;

// The label is made without a parent; the card's layout adopts it. With an Ignored width its text
// cannot widen the card: it takes the width it is given.
ShrinkingLabel *line(const QFont &font, ThemedLabel::ColorRole role = &ThemedLabel::ink)
{
    auto *label = new ShrinkingLabel(QString(), font, kShrink, std::move(role));
    label->setBox(ShrinkingLabel::Box::Glyphs);
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    return label;
}

} // namespace

MetricCard::MetricCard(QWidget *parent) : PanelGlass(parent)
{
    m_title = line(Fonts::system(11, QFont::Bold));
    m_subtitle = line(Fonts::system(10, QFont::Bold),
                      [](const KelvoThemePalette &p) { return Shapes::withOpacity(p.ink, 0.83); });
    m_subtitle->setAlignment(Qt::AlignRight);
    m_value = line(Fonts::system(19, QFont::Bold));
    m_value->setTabularDigits(true);
    m_value->setBox(ShrinkingLabel::Box::Capitals);
    m_graph = new MetricSparkline(MetricGraphStyle::Area, QColor(), {}, true);
    m_detail = line(Fonts::system(10),
                    [](const KelvoThemePalette &p) { return Shapes::withOpacity(p.ink, 0.86); });

    auto *top = new QHBoxLayout;
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(2);
    // These two share a row, so Preferred replaces the Ignored width from line() and their own
    // text widths count again; the stretch between them pushes them apart.
    m_title->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_subtitle->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    top->addWidget(m_title);
    top->addStretch(1);
    top->addSpacing(1);
    top->addWidget(m_subtitle);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(9, 9, 9, 9);
    column->setSpacing(3);
    column->addLayout(top);
    column->addWidget(m_value);
    column->addWidget(m_graph, 1);
    column->addWidget(m_detail);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void MetricCard::set(const MenuBarReadings::Card &card, MetricGraphStyle style, const QColor &tint,
                     const MetricSparkline::Series &samples, bool percentage)
{
    m_title->setText(card.title);
    m_subtitle->setText(card.subtitle);
    m_value->setText(card.value);
    m_detail->setText(card.detail);
    m_detail->setPlainToolTip(card.detail);
    const QString tip = card.toolTip.isEmpty() ? QString() : plainToolTip(card.toolTip);
    // setToolTip() sends a change event even for an equal text, so a refresh with the same tip
    // skips it.
    if (toolTip() != tip)
        setToolTip(tip);
    m_graph->set(style, tint, samples, percentage);
}

} // namespace kelvo
