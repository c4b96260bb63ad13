/*
 * Lays out the health card once in the constructor and afterwards changes only what its widgets
 * show. `refresh` has `texts` turn an optional snapshot into finished strings, with a fallback for
 * whatever is missing, then hands them to the chips, labels, graph and two of the popovers. Clicks
 * open nothing here: they go out as signals, and the owner answers through `showPopover`. A
 * popover that hides is reported back through `popoverDismissed`, unless `showPopover` is closing
 * it itself, which the shared `m_closing` flag marks.
 */
#include "features/pulse/PulseHealthStrip.h"

#include "core/models/HistoryGraphInput.h"
#include "core/models/MenuSample.h"
#include "design/Fonts.h"
#include "design/KelvoFrostPanelBackground.h"
#include "design/KelvoGlassCard.h"
#include "design/MetricSparkline.h"
#include "design/Shapes.h"
#include "design/ShrinkingLabel.h"
#include "design/TextStyle.h"
#include "design/ThemedLabel.h"
#include "features/pulse/PulseChip.h"
#include "features/pulse/PulseColors.h"
#include "features/pulse/PulsePopover.h"

#include <QBoxLayout>

namespace kelvo {
namespace {

constexpr qreal kTextSize = 10.5;
constexpr qreal kMinimumScale = 0.68;
constexpr int kExtrasWidth = 470;
const QString kDash = QStringLiteral("—");

// Rounds to whole degrees, so 54.6 reads "55°C"; a missing reading gives the dash.
QString degrees(const std::optional<double> &value)
{
    return value ? QString::asprintf("%.0f°C", value.value()) : kDash;
}

// The Ignored width keeps a long text from widening the card: the label takes the width the layout
// has for it. It starts empty and gets its text in `refresh`.
ShrinkingLabel *line(const QFont &font, const char *name,
                     ThemedLabel::ColorRole role = &ThemedLabel::ink)
{
    auto *label = new ShrinkingLabel(QString(), font, kMinimumScale, std::move(role));
    label->setObjectName(QString::fromLatin1(name));
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    return label;
}

// Returns a function of the palette instead of a colour, so the green is worked out from whichever
// palette the label passes in.
ThemedLabel::ColorRole green()
{
    return [](const KelvoThemePalette &p) { return PulseColors::green(p.dark()); };
}

// The popovers' lines: plain text, one per line.
QWidget *lines(int count, const char *name, bool boldFirst)
{
    auto *box = new QWidget;
    box->setObjectName(QString::fromLatin1(name));
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    for (int i = 0; i < count; ++i) {
        auto *label = new ThemedLabel(
            QString(), TextStyle::body(i == 0 && boldFirst ? QFont::Bold : QFont::Normal));
        // Numbers the labels from 0, as in "pulse-temps-lines-0".
        label->setObjectName(QString::fromLatin1(name) + QLatin1Char('-') + QString::number(i));
        column->addWidget(label);
    }
    return box;
}

// Pairs labels and texts by position, in the order `lines` added them. It stops at the shorter of
// the two: a surplus text is dropped and a surplus label keeps what it showed before.
void fill(QWidget *box, const QStringList &texts)
{
    const QList<ThemedLabel *> labels =
        box->findChildren<ThemedLabel *>(QString(), Qt::FindDirectChildrenOnly);
    for (qsizetype i = 0; i < labels.size() && i < texts.size(); ++i) {
        labels[i]->setText(texts[i]);
    }
}

} // namespace

PulseHealthStrip::Texts PulseHealthStrip::texts(const std::optional<StatusSnapshot> &s,
                                                const QString &thermalState)
{
    // Both pointers look into `s` and are null when either the snapshot or its block is absent, so
    // the lines below need a single test for the two cases.
    const HostHardware *hardware = s && s->hardware ? &*s->hardware : nullptr;
    const ThermalBlock *thermal = s && s->thermal ? &*s->thermal : nullptr;
    Texts t;
    // The chip has little room: "Apple M2" becomes "M2" here, while the hardware popover below
    // keeps the full name.
    t.chip = hardware && hardware->cpu_model
                 ? QString(hardware->cpu_model.value()).remove(QStringLiteral("Apple "))
                 : QStringLiteral("Chip");
    // Bytes divided by 2^30 and rounded: 17179869184 bytes read "16 GiB".
    t.memory = s && s->memory && s->memory->total
                   ? QString::asprintf("%.0f GiB", double(s->memory->total.value()) / 1073741824.0)
                   : QStringLiteral("RAM");
    t.score = s && s->health_score ? QString::number(s->health_score.value()) : kDash;
    t.message =
        s && s->health_score_msg ? s->health_score_msg.value() : QStringLiteral("Measuring…");
    // The thermal state comes from the caller and not from the snapshot, so this line is complete
    // even before the first sample.
    t.thermal =
        QStringLiteral("System health · ") + thermalState + QStringLiteral(" thermal state");
    t.uptime = s && s->uptime ? QStringLiteral("up ") + s->uptime.value() : kDash;
    // The order is that of the popover's labels, whose first line is bold. `t.memory` must be set
    // by now; without a total it brings its "RAM" fallback along.
    t.hardware = {hardware && hardware->model ? hardware->model.value() : QStringLiteral("Mac"),
                  hardware && hardware->cpu_model ? hardware->cpu_model.value() : kDash,
                  hardware && hardware->os_version ? hardware->os_version.value() : kDash,
                  t.memory};
    t.temps = {QStringLiteral("CPU  ") + degrees(thermal ? thermal->cpu_temp : std::nullopt),
               QStringLiteral("GPU  ") + degrees(thermal ? thermal->gpu_temp : std::nullopt),
               QStringLiteral("Battery  ") +
                   degrees(thermal ? thermal->battery_temp : std::nullopt)};
    return t;
}

PulseHealthStrip::PulseHealthStrip(QWidget *extras, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("pulse-health"));
    // The width is fixed by whoever places the card; spare height goes to the graph at the bottom.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(4);

    auto *chips = new QHBoxLayout;
    chips->setContentsMargins(0, 0, 0, 0);
    chips->setSpacing(4);
    auto *title = new SymbolLabel(QStringLiteral("heart.fill"), QStringLiteral("Health"),
                                  Fonts::system(kTextSize, QFont::Bold));
    title->setObjectName(QStringLiteral("pulse-health-title"));
    chips->addWidget(title, 0, Qt::AlignVCenter);
    // Pushes the title to the left edge and the chips to the right.
    chips->addStretch(1);
    // Chips appear in the order of these calls. The object name is also the key by which the
    // `chip` method finds them later.
    const auto chip = [&](const QString &text, const char *name) {
        auto *button = new PulseChip(text);
        button->setObjectName(QString::fromLatin1(name));
        chips->addWidget(button, 0, Qt::AlignVCenter);
        return button;
    };
    m_chip = chip(QStringLiteral("Chip"), "pulse-chip-chip");
    m_memory = chip(QStringLiteral("RAM"), "pulse-chip-memory");
    // `refresh` leaves this title alone; the system's version is shown in the hardware popover.
    m_system = chip(QStringLiteral("macOS…"), "pulse-chip-system");
    m_temps = chip(QStringLiteral("Temps"), "pulse-chip-temps");
    m_net = chip(QStringLiteral("Net"), "pulse-chip-net");
    m_net->setToolTip(QStringLiteral("Network tools and Keep Screen On"));
    m_gear = chip(QStringLiteral("Gear"), "pulse-chip-gear");
    column->addLayout(chips);
    // Three chips lead to one popover, so the signal carries the popover and not the chip that was
    // clicked.
    for (PulseChip *hardware : {m_chip, m_memory, m_system}) {
        connect(hardware, &QAbstractButton::clicked, this,
                [this] { emit chipTapped(Popover::Hardware); });
    }
    connect(m_temps, &QAbstractButton::clicked, this, [this] { emit chipTapped(Popover::Temps); });
    connect(m_net, &QAbstractButton::clicked, this, [this] { emit chipTapped(Popover::Extras); });
    connect(m_gear, &QAbstractButton::clicked, this, &PulseHealthStrip::gearTapped);

    auto *scoreRow = new QHBoxLayout;
    scoreRow->setContentsMargins(0, 0, 0, 0);
    scoreRow->setSpacing(8);
    m_score = line(Fonts::system(40, QFont::Bold), "pulse-health-score", green());
    m_score->setTabularDigits(true);
    // Undoes the Ignored width set by `line`: the score claims the room its digits need, and the
    // message, with stretch 1, gets the rest of the row.
    m_score->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_message = line(TextStyle::headline(), "pulse-health-message", green());
    scoreRow->addWidget(m_score, 0, Qt::AlignBottom);
    scoreRow->addWidget(m_message, 1, Qt::AlignBottom);
    column->addLayout(scoreRow);
    m_thermal = line(Fonts::system(11, QFont::Medium), "pulse-health-thermal");
    column->addWidget(m_thermal);
    m_uptime = line(Fonts::system(11, QFont::Medium), "pulse-health-uptime",
                    [](const KelvoThemePalette &p) { return Shapes::withOpacity(p.ink, 0.8); });
    column->addWidget(m_uptime);
    // The style and the light green are starting values; each `refresh` passes the current ones.
    m_graph = new MetricSparkline(MetricGraphStyle::Area, PulseColors::green(false), {}, true);
    m_graph->setObjectName(QStringLiteral("pulse-health-graph"));
    m_graph->setMinimumHeight(12);
    m_graph->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    column->addWidget(m_graph, 1);

    kelvoFrostPanel(this);

    // The counts must match the lists built in `texts`, four hardware lines and three
    // temperatures, because `fill` skips any surplus without a word.
    m_hardwarePopover = buildPopover(Popover::Hardware, lines(4, "pulse-hardware-lines", true));
    m_tempsPopover = buildPopover(Popover::Temps, lines(3, "pulse-temps-lines", false));
    auto *card = new KelvoGlassCard(10);
    card->setObjectName(QStringLiteral("pulse-extras-card"));
    card->setFixedWidth(kExtrasWidth);
    // The panel is built elsewhere and keeps itself up to date; `refresh` does not touch this
    // third popover.
    card->setContent(extras);
    m_extrasPopover = buildPopover(Popover::Extras, card);
}

// The strip is the popover's parent, so Qt deletes the popover with it.
PulsePopover *PulseHealthStrip::buildPopover(Popover which, QWidget *content)
{
    auto *popover = new PulsePopover(content, this);
    popover->setObjectName(which == Popover::Hardware ? QStringLiteral("pulse-hardware-popover")
                           : which == Popover::Temps  ? QStringLiteral("pulse-temps-popover")
                                                      : QStringLiteral("pulse-extras-popover"));
    // `dismissed` comes with every hide, including one ordered by `showPopover`; the flag lets
    // through just those the owner does not know of yet.
    connect(popover, &PulsePopover::dismissed, this, [this, which] {
        if (!m_closing) {
            emit popoverDismissed(which);
        }
    });
    return popover;
}

PulsePopover *PulseHealthStrip::popover(Popover which) const
{
    switch (which) {
    case Popover::Hardware:
        return m_hardwarePopover;
    case Popover::Temps:
        return m_tempsPopover;
    case Popover::Extras:
        return m_extrasPopover;
    }
    // Reached only with a value outside the enum; the switch covers each named one.
    return nullptr;
}

// Searches by object name through all descendants and returns null when no chip has that name.
PulseChip *PulseHealthStrip::chip(const QString &name) const
{
    return findChild<PulseChip *>(name);
}

bool PulseHealthStrip::popoverShown(Popover which) const
{
    return popover(which)->isVisible();
}

// Brings the popover in line with the owner's flag and may be called repeatedly with the same
// value.
void PulseHealthStrip::showPopover(Popover which, bool shown)
{
    PulsePopover *target = popover(which);
    // Also covers the flag going off after the platform has closed the popover: it is hidden
    // already, so nothing happens.
    if (shown == target->isVisible()) {
        return;
    }
    if (!shown) {
        // Closed because the flag went off: no dismissal to report.
        m_closing = true;
        // `hide` delivers the hide event before it returns, so `dismissed` arrives while the flag
        // is still set. Clearing the flag right after lets the next outside click be reported
        // again.
        target->hide();
        m_closing = false;
        return;
    }
    // The hardware popover always points at the first chip.
    QWidget *anchor = which == Popover::Hardware ? static_cast<QWidget *>(m_chip)
                      : which == Popover::Temps  ? static_cast<QWidget *>(m_temps)
                                                 : static_cast<QWidget *>(m_net);
    target->popUp(anchor);
}

void PulseHealthStrip::refresh(const std::optional<StatusSnapshot> &s, const QString &thermalState,
                               const QList<MenuSample> &history, MetricGraphStyle style, bool dark)
{
    // Kept as a member so that `shown` returns exactly what the card displays.
    m_texts = texts(s, thermalState);
    m_chip->setTitle(m_texts.chip);
    m_memory->setTitle(m_texts.memory);
    m_score->setText(m_texts.score);
    m_message->setText(m_texts.message);
    m_thermal->setText(m_texts.thermal);
    m_uptime->setText(m_texts.uptime);
    // The graph gets the current snapshot besides the history, and the green for the appearance
    // passed in.
    m_graph->set(style, PulseColors::green(dark),
                 HistoryGraphInput::points(history, s, MenuSample::Health),
                 HistoryGraphInput::percentage(MenuSample::Health));
    // The popovers' labels are filled even while hidden, so a popover opens with current values.
    fill(m_hardwarePopover->content(), m_texts.hardware);
    fill(m_tempsPopover->content(), m_texts.temps);
}

} // namespace kelvo
