/*
 * Builds the two rows of cards once and afterwards only changes what they show. The constructor
 * fills the rows through buildFirstRow and buildSecondRow, which give each label and graph an
 * object name; refresh then finds them by that name inside their card and hands them new texts,
 * samples and colours. The names are the link between building and refreshing: they may repeat
 * from card to card, but within one card a type and name must be unique. resizeEvent sets the
 * strip's width, and the first row's cards share the rest.
 */
#include "features/pulse/PulseDashboard.h"

#include "design/Fonts.h"
#include "design/KelvoFrostPanelBackground.h"
#include "design/MetricSparkline.h"
#include "design/Shapes.h"
#include "design/ShrinkingLabel.h"
#include "features/pulse/PulseCard.h"
#include "features/pulse/PulseColors.h"
#include "features/pulse/PulseFrame.h"

#include <QBoxLayout>
#include <QResizeEvent>

#include <cmath>

namespace kelvo {
namespace {

using PulseCardText::Chart;

QFont textFont(QFont::Weight weight = QFont::Medium)
{
    return Fonts::system(PulseDashboard::kTextSize, weight);
}

// One line of dashboard text.
ShrinkingLabel *line(QWidget *parent, const char *name, const QFont &font = textFont(),
                     ThemedLabel::ColorRole role = &ThemedLabel::ink)
{
    auto *label =
        new ShrinkingLabel(QString(), font, PulseDashboard::kMinimumScale, std::move(role), parent);
    label->setObjectName(QString::fromLatin1(name));
    // Ignoring the text's width keeps a long reading from widening its card; the label takes the
    // width it is given and shrinks into it. Labels that stand side by side get another policy
    // afterwards.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    return label;
}

// A big number: bold with digits of one width (the rounded design falls back to the system
// font), at the given size.
ShrinkingLabel *number(QWidget *parent, qreal size, const char *name = "number")
{
    ShrinkingLabel *label = line(parent, name, Fonts::system(size, QFont::Bold));
    label->setTabularDigits(true);
    return label;
}

ThemedLabel::ColorRole inkAt(qreal opacity)
{
    // Gives a function, not a colour, so the ink comes from whichever palette it is called with;
    // opacity is captured by value because the function outlives this call.
    return [opacity](const KelvoThemePalette &p) { return Shapes::withOpacity(p.ink, opacity); };
}

MetricSparkline *graph(QWidget *parent, const char *name, int height, int width = -1)
{
    auto *sparkline = new MetricSparkline(MetricGraphStyle::Area, QColor(), {}, true, parent);
    sparkline->setObjectName(QString::fromLatin1(name));
    sparkline->setFixedHeight(height);
    if (width > 0) {
        sparkline->setFixedWidth(width);
    }
    return sparkline;
}

void setGraph(MetricSparkline *graph, const Chart &chart, MetricGraphStyle style,
              const QColor &color)
{
    graph->set(style, color, chart.samples, chart.percentage);
}

void setText(ShrinkingLabel *label, const QString &text)
{
    if (label->text() != text) {
        label->setText(text);
    }
}

// Looks through all the card's descendants for one of type T with this name, and gives null when
// there is none. The callers count on a match, so a name changed in a builder has to change in
// refresh as well.
template <typename T> T *part(const QWidget *card, const char *name)
{
    return card->findChild<T *>(QString::fromLatin1(name));
}

// The first row's card: the big number, the graph and one line under it.
PulseCard *metricCard(const char *name, const QString &symbol)
{
    auto *card = new PulseCard(symbol);
    card->setObjectName(QString::fromLatin1(name));
    card->body()->addWidget(number(card, 32));
    card->body()->addWidget(graph(card, "graph", 29));
    card->body()->addWidget(line(card, "line"));
    return card;
}

void refreshMetric(PulseCard *card, const PulseCardText::Metric &text, const Chart &chart,
                   MetricGraphStyle style, const QColor &color)
{
    card->setHeader(text.title, text.value);
    setText(part<ShrinkingLabel>(card, "number"), text.number);
    setGraph(part<MetricSparkline>(card, "graph"), chart, style, color);
    setText(part<ShrinkingLabel>(card, "line"), text.line);
}

} // namespace

PulseDashboard::PulseDashboard(QWidget *strip, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("pulse-dashboard"));
    auto *rows = new QVBoxLayout(this);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(kGap);

    auto *first = new QWidget;
    first->setObjectName(QStringLiteral("pulse-row-1"));
    // With the Fixed policy the row is as high as its size hint, but at least this: cards that
    // need 140 get 152, cards that need 170 get 170.
    first->setMinimumHeight(kRowHeight);
    first->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto *firstRow = new QHBoxLayout(first);
    firstRow->setContentsMargins(0, 0, 0, 0);
    firstRow->setSpacing(kGap);
    buildFirstRow(firstRow, strip);
    rows->addWidget(first);

    auto *second = new QWidget;
    second->setObjectName(QStringLiteral("pulse-row-2"));
    second->setMinimumHeight(kRowHeight);
    second->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto *secondRow = new QHBoxLayout(second);
    secondRow->setContentsMargins(0, 0, 0, 0);
    secondRow->setSpacing(kGap);
    buildSecondRow(secondRow);
    rows->addWidget(second);
}

// A row holds four items and so three gaps. At 1036 wide that leaves 1000, of which the strip gets
// 400 and the three cards share 600.
int PulseDashboard::stripWidth(int rowWidth)
{
    return int(std::lround((rowWidth - 3 * kGap) * 0.4));
}

void PulseDashboard::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Below 36 wide the share turns negative, for example 20 gives -6, so it is held at zero.
    // m_strip is set during construction, before a resize event can arrive.
    m_strip->setFixedWidth(std::max(0, stripWidth(event->size().width())));
}

PulseCard *PulseDashboard::card(const QString &name) const
{
    return findChild<PulseCard *>(name);
}

void PulseDashboard::buildFirstRow(QBoxLayout *row, QWidget *strip)
{
    m_strip = strip;
    // Adding the strip makes the row's widget its parent, which then owns it. It has no stretch,
    // since its width comes from resizeEvent.
    row->addWidget(m_strip);

    m_cpu = metricCard("pulse-cpu", QStringLiteral("cpu"));
    m_gpu = metricCard("pulse-gpu", QStringLiteral("square.stack.3d.up"));
    m_memory = metricCard("pulse-memory", QStringLiteral("memorychip"));
    // Equal stretch divides what the strip leaves. Centring applies to the height only, so a card
    // lower than the row sits in its middle and still fills its share of the width.
    for (PulseCard *card : {m_cpu, m_gpu, m_memory}) {
        row->addWidget(card, 1, Qt::AlignVCenter);
    }
}

void PulseDashboard::buildSecondRow(QBoxLayout *row)
{
    m_battery = new PulseCard(QStringLiteral("battery.100"));
    m_battery->setObjectName(QStringLiteral("pulse-battery"));
    {
        auto *top = new QHBoxLayout;
        top->setContentsMargins(0, 0, 0, 0);
        top->setSpacing(8);
        auto *big = number(m_battery, 29);
        // Here the number must ask for its text's width, which line() made it ignore; the stretch
        // behind the adapter text then pushes the graph to the right edge.
        big->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        top->addWidget(big);
        auto *adapter = line(m_battery, "adapter", textFont(QFont::Bold));
        adapter->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        top->addWidget(adapter);
        top->addStretch(1);
        top->addWidget(graph(m_battery, "graph", 32, 60));
        m_battery->body()->addLayout(top);
        m_battery->body()->addWidget(line(m_battery, "status"));
        m_battery->body()->addWidget(line(m_battery, "draw"));
    }

    m_disk = new PulseCard(QStringLiteral("externaldrive"));
    m_disk->setObjectName(QStringLiteral("pulse-disk"));
    m_disk->body()->addWidget(number(m_disk, 29));
    m_disk->body()->addWidget(graph(m_disk, "graph", 20));
    m_disk->body()->addWidget(line(m_disk, "used"));
    m_disk->body()->addWidget(line(m_disk, "purgeable", textFont(), inkAt(0.78)));

    m_network = new PulseCard(QStringLiteral("wifi"));
    m_network->setObjectName(QStringLiteral("pulse-network"));
    m_network->body()->addWidget(number(m_network, 29));
    m_network->body()->addWidget(graph(m_network, "graph", 22));
    m_network->body()->addWidget(line(m_network, "rates"));
    m_network->body()->addWidget(line(m_network, "detail"));

    m_thermal = new PulseCard(QStringLiteral("thermometer.medium"));
    m_thermal->setObjectName(QStringLiteral("pulse-thermal"));
    {
        auto *top = new QHBoxLayout;
        top->setContentsMargins(0, 0, 0, 0);
        top->setSpacing(8);
        for (const char *name : {"cpu", "cpu-label"}) {
            // The names go through string_view because comparing two const char pointers would
            // compare addresses, not letters. Bottom alignment sets the small caption at the foot
            // of the big number.
            ShrinkingLabel *label = std::string_view(name) == "cpu" ? number(m_thermal, 24, name)
                                                                    : line(m_thermal, name);
            label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
            top->addWidget(label, 0, Qt::AlignBottom);
        }
        top->addStretch(1);
        for (const char *name : {"gpu", "gpu-label"}) {
            ShrinkingLabel *label = std::string_view(name) == "gpu" ? number(m_thermal, 24, name)
                                                                    : line(m_thermal, name);
            label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
            top->addWidget(label, 0, Qt::AlignBottom);
        }
        // The second form of the reading, for one sensor. Both rows stay in the card and refresh
        // shows the parts of just one; a layout whose widgets are all hidden takes no space.
        auto *single = new QHBoxLayout;
        single->setContentsMargins(0, 0, 0, 0);
        single->setSpacing(8);
        auto *big = number(m_thermal, 29);
        big->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        single->addWidget(big, 0, Qt::AlignBottom);
        auto *sensor = line(m_thermal, "sensor");
        single->addWidget(sensor, 1, Qt::AlignBottom);
        m_thermal->body()->addLayout(top);
        m_thermal->body()->addLayout(single);
        m_thermal->body()->addWidget(graph(m_thermal, "graph", 28));
        m_thermal->body()->addWidget(line(m_thermal, "peak"));
    }

    // No strip here, so the four cards split the width left by three gaps: 1036 gives 250 each.
    for (PulseCard *card : {m_battery, m_disk, m_network, m_thermal}) {
        row->addWidget(card, 1, Qt::AlignVCenter);
    }
}

void PulseDashboard::refresh(const Inputs &in)
{
    // in.frame has to be set by the caller, as its default is null. It need only live for this
    // call: the pointer is not kept.
    const PulseFrame &frame = *in.frame;
    const std::optional<StatusSnapshot> &s = in.snapshot;
    // Each graph draws on the frame's history together with the current snapshot; s comes from
    // Inputs and not from the frame, so both should belong to the same moment.
    const auto chart = [&](int series) { return PulseCardText::chart(frame.samples, s, series); };
    const QColor green = PulseColors::green(in.dark);
    const QColor orange = PulseColors::orange(in.dark);

    refreshMetric(m_cpu, PulseCardText::cpu(s), chart(MenuSample::CPU), in.style, green);
    refreshMetric(m_gpu, PulseCardText::gpu(s), chart(MenuSample::GPU), in.style, orange);
    refreshMetric(m_memory, PulseCardText::memory(s), chart(MenuSample::Memory), in.style, orange);

    const PulseCardText::Battery battery = PulseCardText::battery(s);
    m_battery->setHeader(battery.title, battery.value);
    setText(part<ShrinkingLabel>(m_battery, "number"), battery.number);
    auto *adapter = part<ShrinkingLabel>(m_battery, "adapter");
    // Without an adapter text the label is cleared and hidden. Visibility follows has_value, not
    // the text, so a text that is there but empty would still hold its place in the row.
    setText(adapter, battery.adapter.value_or(QString()));
    adapter->setVisible(battery.adapter.has_value());
    setGraph(part<MetricSparkline>(m_battery, "graph"), chart(MenuSample::Battery), in.style,
             orange);
    setText(part<ShrinkingLabel>(m_battery, "status"), battery.status);
    auto *draw = part<ShrinkingLabel>(m_battery, "draw");
    setText(draw, battery.systemDraw.value_or(QString()));
    draw->setVisible(battery.systemDraw.has_value());

    const PulseCardText::Disk disk = PulseCardText::disk(s);
    m_disk->setHeader(QStringLiteral("Free Space"), disk.value);
    setText(part<ShrinkingLabel>(m_disk, "number"), disk.number);
    // One condition rules both the graph and the used line, while the purgeable line follows its
    // own. The graph still gets its samples while hidden.
    const bool whole = disk.used.has_value();
    auto *diskGraph = part<MetricSparkline>(m_disk, "graph");
    diskGraph->setVisible(whole);
    setGraph(diskGraph, chart(MenuSample::FreeDisk), in.style, PulseColors::blue(in.dark));
    auto *used = part<ShrinkingLabel>(m_disk, "used");
    setText(used, disk.used.value_or(QString()));
    used->setVisible(whole);
    auto *purgeable = part<ShrinkingLabel>(m_disk, "purgeable");
    setText(purgeable, disk.purgeable.value_or(QString()));
    purgeable->setVisible(disk.purgeable.has_value());

    // The signal is read from the frame but the public address from Inputs, and this card's graph
    // takes the caller's accent instead of a fixed Pulse colour.
    const PulseCardText::Network network = PulseCardText::network(s, frame.wifi, in.publicIP);
    m_network->setHeader(QStringLiteral("Network"), network.value);
    setText(part<ShrinkingLabel>(m_network, "number"), network.number);
    setGraph(part<MetricSparkline>(m_network, "graph"), chart(MenuSample::Network), in.style,
             in.accent);
    setText(part<ShrinkingLabel>(m_network, "rates"), network.rates);
    setText(part<ShrinkingLabel>(m_network, "detail"), network.detail);

    const PulseCardText::Thermal thermal = PulseCardText::thermal(s, frame);
    m_thermal->setHeader(QStringLiteral("Thermal"), thermal.value);
    // With two readings the CPU and GPU row shows, otherwise the single number with its sensor.
    // The two groups of setVisible calls must stay opposites, or both rows or neither would
    // appear.
    const bool pair = thermal.pair.has_value();
    for (const char *name : {"cpu", "cpu-label", "gpu", "gpu-label"}) {
        part<ShrinkingLabel>(m_thermal, name)->setVisible(pair);
    }
    if (pair) {
        setText(part<ShrinkingLabel>(m_thermal, "cpu"), thermal.pair->first);
        setText(part<ShrinkingLabel>(m_thermal, "cpu-label"), QStringLiteral("CPU"));
        setText(part<ShrinkingLabel>(m_thermal, "gpu"), thermal.pair->second);
        setText(part<ShrinkingLabel>(m_thermal, "gpu-label"), QStringLiteral("GPU"));
    }
    part<ShrinkingLabel>(m_thermal, "number")->setVisible(!pair);
    part<ShrinkingLabel>(m_thermal, "sensor")->setVisible(!pair);
    setText(part<ShrinkingLabel>(m_thermal, "number"), thermal.number);
    setText(part<ShrinkingLabel>(m_thermal, "sensor"), thermal.sensor);
    setGraph(part<MetricSparkline>(m_thermal, "graph"), chart(MenuSample::Temperature), in.style,
             green);
    setText(part<ShrinkingLabel>(m_thermal, "peak"), thermal.peak);
}

} // namespace kelvo
