/*
 * Runs the live system screen: it combines sampled metrics, the user's filter and sort, and the
 * pause state, and pushes the result to the child widgets. Model, settings and theme signals go
 * through scheduleRefresh(), which folds bursts into one refresh() and waits while the screen is
 * hidden. Pausing stores a frame in m_frozen, which shownFrame() and s() then read in place of the
 * live metrics. Sampling is handled apart from drawing, in updateSampling(), from the live switch,
 * visibility and engine availability. The process sheet follows the model's detail, so a row tap
 * sets the detail and presentSheet() reacts to it.
 */
#include "features/pulse/PulseView.h"

#include "core/services/KelvoRenderGate.h"
#include "core/services/LiveHostMetrics.h"
#include "design/EmptyEngineCard.h"
#include "design/Fonts.h"
#include "design/KelvoSwitch.h"
#include "design/Shapes.h"
#include "design/ShrinkingLabel.h"
#include "design/ThemeContext.h"
#include "design/ThemedLabel.h"
#include "features/pulse/PulseColors.h"
#include "features/pulse/PulseDashboard.h"
#include "features/pulse/PulseGraphPicker.h"
#include "features/pulse/PulseHealthStrip.h"
#include "features/pulse/PulseNetworkExtras.h"
#include "features/pulse/PulseProcessSheet.h"
#include "features/pulse/PulseProcessTable.h"
#include "features/pulse/PulseVisibility.h"
#include "platform/AppActivation.h"
#include "platform/Workspace.h"
#include "state/AppState.h"

#include <QBoxLayout>
#include <QCollator>
#include <QCoreApplication>
#include <QLabel>
#include <QLocale>
#include <QStackedWidget>
#include <QTimer>

#include <numeric>

namespace kelvo {
namespace {

QFont screenFont(QFont::Weight weight = QFont::Medium)
{
    return Fonts::system(PulseView::kFontSize, weight);
}

} // namespace

PulseView::PulseView(std::shared_ptr<PulseViewModel> model, AppState &state, QWidget *parent)
    : QWidget(parent), m_model(std::move(model)), m_state(state), m_refreshTimer(new QTimer(this))
{
    setObjectName(QStringLiteral("pulse-view"));
    setFont(screenFont());
    // Remembered so engineChanged() can tell a real change of availability from other engine
    // signals.
    m_moleAvailable = m_state.moleAvailable();
    m_refreshTimer->setSingleShot(true);
    // A zero interval runs refresh() once control is back in the event loop, so several signals
    // from one update cost one pass.
    m_refreshTimer->setInterval(0);
    connect(m_refreshTimer, &QTimer::timeout, this, &PulseView::refresh);

    // One column, at most 1060 wide, centred, content at the top.
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *column = new QWidget;
    column->setObjectName(QStringLiteral("pulse-column"));
    column->setMaximumWidth(kMaxWidth);
    outer->addWidget(column);
    auto *stack = new QVBoxLayout(column);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(kSpacing);
    stack->addWidget(buildHeader());

    m_pages = new QStackedWidget;
    m_pages->setObjectName(QStringLiteral("pulse-pages"));
    m_engineCard =
        new EmptyEngineCard(QStringLiteral("Pulse uses the Kelvo engine for live system data."),
                            m_state, Workspace::shared());
    m_engineCard->setObjectName(QStringLiteral("pulse-engine-card"));
    m_pages->addWidget(m_engineCard);

    m_content = new QWidget;
    m_content->setObjectName(QStringLiteral("pulse-content"));
    auto *content = new QVBoxLayout(m_content);
    content->setContentsMargins(0, 0, 0, 0);
    content->setSpacing(kSpacing);
    m_networkExtras = new PulseNetworkExtras(m_model);
    m_health = new PulseHealthStrip(m_networkExtras);
    connect(m_health, &PulseHealthStrip::chipTapped, this, [this](PulseHealthStrip::Popover which) {
        switch (which) {
        case PulseHealthStrip::Popover::Hardware:
            setHardware(!m_hardware);
            break;
        case PulseHealthStrip::Popover::Temps:
            setTemps(!m_temps);
            break;
        case PulseHealthStrip::Popover::Extras:
            setExtras(!m_extras);
            break;
        }
    });
    // Only the flag is cleared here, without another showPopover() call. A flag left true would
    // make the next tap on that chip ask to hide the popover instead of showing it.
    connect(m_health, &PulseHealthStrip::popoverDismissed, this,
            [this](PulseHealthStrip::Popover which) {
                switch (which) {
                case PulseHealthStrip::Popover::Hardware:
                    m_hardware = false;
                    break;
                case PulseHealthStrip::Popover::Temps:
                    m_temps = false;
                    break;
                case PulseHealthStrip::Popover::Extras:
                    m_extras = false;
                    break;
                }
            });
    connect(m_health, &PulseHealthStrip::gearTapped, this, &PulseView::openSettings);
    m_dashboard = new PulseDashboard(m_health);
    content->addWidget(m_dashboard);
    // One line, cut short; the whole error in its tooltip.
    m_error = new ShrinkingLabel(QString(), screenFont(), 1);
    m_error->setObjectName(QStringLiteral("pulse-error"));
    // The ignored width keeps a long error from widening the column through its size hint.
    m_error->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    content->addWidget(m_error);
    m_table = new PulseProcessTable;
    m_table->setMinimumHeight(160);
    connect(m_table, &PulseProcessTable::searchEdited, this, &PulseView::setSearch);
    connect(m_table, &PulseProcessTable::columnTapped, this, &PulseView::tapColumn);
    connect(m_table, &PulseProcessTable::rowTapped, this, &PulseView::tapRow);
    content->addWidget(m_table, 1);
    m_pages->addWidget(m_content);
    stack->addWidget(m_pages, 1);

    m_visibility = new PulseVisibility(this, [this](bool visible) { reportVisible(visible); });

    connect(&m_model->metrics(), &LiveHostMetrics::changed, this, &PulseView::scheduleRefresh);
    connect(m_model.get(), &PulseViewModel::changed, this, &PulseView::scheduleRefresh);
    // The sheet reacts directly instead of from refresh(), which is held back while the screen is
    // hidden and returns early without the engine.
    connect(m_model.get(), &PulseViewModel::changed, this, &PulseView::presentSheet);
    connect(&m_state, &AppState::engineChanged, this, &PulseView::engineChanged);
    connect(&m_state, &AppState::settingsChanged, this, &PulseView::scheduleRefresh);
    connect(&ThemeContext::shared(), &ThemeContext::changed, this, &PulseView::scheduleRefresh);

    // Called directly because the screen isn't visible yet, and scheduleRefresh() would only mark
    // it stale.
    refresh();
}

PulseView::~PulseView()
{
    // The sheet belongs to the window; it goes with the screen.
    delete m_sheet.data();
    // Leaving the window: Pulse no longer needs live data; nothing else changes.
    KelvoRenderGate &gate = m_state.renderGate();
    gate.setPulseVisible(false);
    gate.recompute();
}

QWidget *PulseView::buildHeader()
{
    auto *header = new QWidget;
    header->setObjectName(QStringLiteral("pulse-header"));
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(4, 0, 4, 0);
    row->setSpacing(12);

    m_title = new ThemedLabel(QString(), screenFont(QFont::Bold));
    m_title->setObjectName(QStringLiteral("pulse-title"));
    row->addWidget(m_title, 0, Qt::AlignVCenter);
    m_time = new ThemedLabel(QString(), screenFont(), [](const KelvoThemePalette &p) {
        return Shapes::withOpacity(p.ink, 0.75);
    });
    m_time->setObjectName(QStringLiteral("pulse-time"));
    row->addWidget(m_time, 0, Qt::AlignVCenter);
    row->addStretch(1);

    m_picker = new PulseGraphPicker(m_state);
    row->addWidget(m_picker, 0, Qt::AlignVCenter);

    m_liveSwitch = new KelvoSwitch(QStringLiteral("Live"));
    m_liveSwitch->setObjectName(QStringLiteral("pulse-live"));
    m_liveSwitch->setSmall(true);
    m_liveSwitch->setFont(screenFont());
    m_liveSwitch->setTint(PulseColors::orange(true));
    m_liveSwitch->setChecked(m_live);
    connect(m_liveSwitch, &QAbstractButton::toggled, this, &PulseView::setLive);
    row->addWidget(m_liveSwitch, 0, Qt::AlignVCenter);
    return header;
}

// Pausing takes a frame of the current metrics, so later samples don't change what is shown, and
// going live drops it. Filter and sort still work while paused, since they are applied to the
// frozen frame.
void PulseView::setLive(bool live)
{
    if (live == m_live) {
        return;
    }
    m_live = live;
    if (m_liveSwitch->isChecked() != live) {
        // When the change didn't come from the switch itself, the switch is moved without emitting
        // toggled.
        const QSignalBlocker quiet(m_liveSwitch);
        m_liveSwitch->setChecked(live);
    }
    if (live) {
        m_frozen.reset();
    } else {
        m_frozen = PulseFrame(m_model->metrics());
    }
    updateSampling();
    refresh();
}

// Keeps processes whose name contains the search in either case or whose pid contains it as
// digits, so "12" keeps pids 412 and 1203. It then sorts indices rather than whole blocks, with
// each key computed once, and copies the blocks out in that order. Rows with equal keys stay in
// source order in both directions.
QList<ProcessBlock> PulseView::rows(const QList<ProcessBlock> &source, const QString &search,
                                    const QString &order, bool descending)
{
    QList<ProcessBlock> kept;
    if (search.isEmpty()) {
        kept = source;
    } else {
        kept.reserve(source.size());
        for (const ProcessBlock &process : source) {
            if ((process.name && process.name->contains(search, Qt::CaseInsensitive)) ||
                QString::number(process.pid).contains(search)) {
                kept << process;
            }
        }
    }
    // Only the descending case can skip the sort and so depends on the order of the source;
    // ascending % CPU is sorted below.
    if (order == QStringLiteral("% CPU") && descending) {
        return kept; // the sampler's own order
    }

    std::vector<qsizetype> indices(size_t(kept.size()));
    std::iota(indices.begin(), indices.end(), 0);
    if (order == QStringLiteral("NAME")) {
        // Folded first: the POSIX collator Qt falls back to here ignores the case setting.
        QCollator collator;
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        std::vector<QCollatorSortKey> keys;
        keys.reserve(size_t(kept.size()));
        for (const ProcessBlock &process : kept) {
            // A process without a name is keyed as an empty string.
            keys.push_back(collator.sortKey(process.name.value_or(QString()).toCaseFolded()));
        }
        std::stable_sort(indices.begin(), indices.end(), [&](qsizetype a, qsizetype b) {
            // Descending swaps the operands rather than negating the result. Negation would make
            // equal keys each come before the other, which std::stable_sort doesn't allow.
            return descending ? keys[b].compare(keys[a]) < 0 : keys[a].compare(keys[b]) < 0;
        });
    } else {
        // A double holds whole numbers exactly up to 2^53, so pids and ordinary byte counts can
        // share one key type without losing their order. Missing memory or CPU counts as 0.
        std::vector<double> keys;
        keys.reserve(size_t(kept.size()));
        for (const ProcessBlock &process : kept) {
            if (order == QStringLiteral("MEM")) {
                keys.push_back(double(process.memory_bytes.value_or(0)));
            } else if (order == QStringLiteral("PID")) {
                keys.push_back(double(process.pid));
            } else {
                // Takes ascending % CPU and also any title not named above.
                keys.push_back(process.cpu.value_or(0));
            }
        }
        std::stable_sort(indices.begin(), indices.end(), [&](qsizetype a, qsizetype b) {
            return descending ? keys[b] < keys[a] : keys[a] < keys[b];
        });
    }
    QList<ProcessBlock> sorted;
    sorted.reserve(kept.size());
    for (const qsizetype index : indices) {
        sorted << kept[index];
    }
    return sorted;
}

QList<ProcessBlock> PulseView::rows() const
{
    return rows(shownFrame().processes, m_search, m_order, m_descending);
}

// Marks only the sorted column: "MEM" becomes "MEM ↓" when descending, and the other titles come
// back unchanged.
QString PulseView::columnTitle(const QString &title, const QString &order, bool descending)
{
    if (title != order) {
        return title;
    }
    return title + (descending ? QStringLiteral(" ↓") : QStringLiteral(" ↑"));
}

// A tap on the active column flips its direction. A new column starts descending for MEM and %
// CPU, which puts the largest values first, and ascending otherwise: from % CPU descending, NAME
// gives ascending and a second tap descending.
std::pair<QString, bool> PulseView::nextSort(const QString &title, const QString &order,
                                             bool descending)
{
    if (title == order) {
        return {order, !descending};
    }
    return {title, title == QStringLiteral("MEM") || title == QStringLiteral("% CPU")};
}

void PulseView::setSearch(const QString &search)
{
    if (search == m_search) {
        return;
    }
    m_search = search;
    refresh();
}

void PulseView::tapColumn(const QString &title)
{
    // nextSort() returns a new pair before std::tie assigns, so m_order can be read by reference
    // and overwritten in one statement.
    std::tie(m_order, m_descending) = nextSort(title, m_order, m_descending);
    refresh();
}

void PulseView::tapRow(const ProcessBlock &process)
{
    // The sheet's Quit reads the start time, so it is taken first.
    m_model->setSelectedStart(m_model->identity(process));
    // presentSheet() runs on the model's changed signal and reads selectedStart() to decide
    // whether Quit is offered; with the two calls swapped it could use the previous row's value.
    m_model->setDetail(process);
}

// The flag is stored before the strip is told, so a popoverDismissed raised during the call has
// the last word. setHardware() and setTemps() keep the same order.
void PulseView::setExtras(bool shown)
{
    m_extras = shown;
    m_health->showPopover(PulseHealthStrip::Popover::Extras, shown);
}

void PulseView::setHardware(bool shown)
{
    m_hardware = shown;
    m_health->showPopover(PulseHealthStrip::Popover::Hardware, shown);
}

void PulseView::setTemps(bool shown)
{
    m_temps = shown;
    m_health->showPopover(PulseHealthStrip::Popover::Temps, shown);
}

void PulseView::openSettings()
{
    // Settings first, so the window comes forward already showing it.
    m_state.setSelectedTab(AppState::Tab::Settings);
    AppActivation::shared().showMainWindow();
}

// Brings the sheet in line with the model's detail: none closes it, an equal one leaves it alone,
// and a different one replaces it. The whole encoded block is compared, so the same pid with new
// figures also gets a new sheet.
void PulseView::presentSheet()
{
    const std::optional<ProcessBlock> &detail = m_model->detail();
    if (!detail) {
        if (m_sheet) {
            PulseProcessSheet *sheet = m_sheet;
            // Cleared before close(), because closing emits finished, and the handler below would
            // otherwise still match this sheet and set the detail again from inside this call.
            m_sheet = nullptr;
            sheet->close();
            sheet->deleteLater();
        }
        return;
    }
    if (m_sheet && m_sheet->process().encode() == detail->encode()) {
        return;
    }
    if (m_sheet) {
        m_sheet->deleteLater();
    }
    // Quit needs a known start time and is never offered for this application's own process.
    const bool canQuit =
        m_model->selectedStart().has_value() && detail->pid != QCoreApplication::applicationPid();
    auto *sheet = new PulseProcessSheet(*detail, canQuit, window());
    // From here the finished handler of a replaced sheet no longer matches, so it can't clear the
    // new sheet's detail.
    m_sheet = sheet;
    // Held weakly, so the connection doesn't keep the model alive, and a quit request after it is
    // gone does nothing.
    std::weak_ptr<PulseViewModel> weak = m_model;
    connect(sheet, &PulseProcessSheet::quitRequested, this, [weak](const ProcessBlock &process) {
        if (auto model = weak.lock()) {
            model->quit(process);
        }
    });
    connect(sheet, &QDialog::finished, this, [this, sheet] {
        if (m_sheet == sheet) {
            m_sheet = nullptr;
            sheet->deleteLater();
            m_model->setDetail(std::nullopt);
        }
    });
    // open() returns at once, so the outcome arrives through the finished handler and the screen
    // keeps refreshing behind the sheet.
    sheet->open();
}

PulseFrame PulseView::shownFrame() const
{
    return m_frozen ? *m_frozen : PulseFrame(m_model->metrics());
}

// Goes by m_live where shownFrame() goes by m_frozen. setLive() changes both together, so they
// answer from the same source.
std::optional<StatusSnapshot> PulseView::s() const
{
    if (m_live) {
        return m_model->metrics().snapshot();
    }
    return m_frozen ? m_frozen->snapshot : std::nullopt;
}

bool PulseView::dark() const
{
    return ThemeContext::shared().palette().dark();
}

QColor PulseView::ink() const
{
    return ThemeContext::shared().palette().ink;
}

// Asks for live data only while the switch is on, the screen is reported visible and the engine is
// available. Otherwise it just withdraws Pulse's request from the gate; the metrics object itself
// isn't told to stop.
void PulseView::updateSampling()
{
    KelvoRenderGate &gate = m_state.renderGate();
    if (m_live && m_visible && m_state.moleAvailable()) {
        gate.setPulseVisible(true);
        // Has to follow setPulseVisible() and come before liveMetricsEnabled() is read, so that
        // the answer can take the new request into account.
        gate.recompute();
        LiveHostMetrics &metrics = m_model->metrics();
        metrics.start();
        // A pass already in flight (the one start() may just have begun) makes this return.
        if (gate.liveMetricsEnabled()) {
            metrics.collect();
        }
        return;
    }
    gate.setPulseVisible(false);
    gate.recompute();
}

void PulseView::reportVisible(bool visible)
{
    m_visible = visible;
    updateSampling();
}

// Each engine signal asks for a refresh, but sampling is touched only when availability flips.
// Before the first showing that is left to showEvent(), which reads the availability afresh.
void PulseView::engineChanged()
{
    const bool available = m_state.moleAvailable();
    scheduleRefresh();
    if (available == m_moleAvailable) {
        return;
    }
    m_moleAvailable = available;
    if (m_shown) {
        updateSampling();
    }
}

void PulseView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // m_shown stays true from here on, so later showings don't start sampling from this place;
    // reportVisible() does that.
    if (!m_shown) {
        m_shown = true;
        // The engine's availability as it is at the first showing.
        m_moleAvailable = m_state.moleAvailable();
        updateSampling();
    }
    // However many changes were skipped while hidden, one refresh() makes up for them.
    if (m_stale) {
        m_stale = false;
        refresh();
    }
}

QString PulseView::headerTitle() const
{
    return m_live ? QStringLiteral("Live metrics") : QStringLiteral("Paused");
}

QString PulseView::timeText(const QDateTime &date)
{
    return QLocale().toString(date.toLocalTime().time(), QLocale::ShortFormat);
}

// Uses the newest sample of the shown frame, so the time stands still while paused. Without
// samples the text is empty and refresh() hides the label.
QString PulseView::headerTime() const
{
    const PulseFrame frame = shownFrame();
    return frame.samples.isEmpty() ? QString() : timeText(frame.samples.last().date);
}

bool PulseView::showsEngineCard() const
{
    return m_pages->currentWidget() == m_engineCard;
}

void PulseView::scheduleRefresh()
{
    // Hidden (another tab, or only the menu-bar panel open), the screen catches up when shown.
    if (!isVisible()) {
        m_stale = true;
        return;
    }
    // A running timer isn't restarted, so a steady stream of signals can't keep pushing the
    // refresh back.
    if (!m_refreshTimer->isActive()) {
        m_refreshTimer->start();
    }
}

void PulseView::refreshNow()
{
    // Drops the pending pass, which would only repeat the work done here.
    m_refreshTimer->stop();
    refresh();
}

// The header is updated before the engine check, so it stays current beside the engine card too.
// Without the engine the method ends there and leaves the dashboard, table and error as they were.
void PulseView::refresh()
{
    const KelvoThemePalette palette = ThemeContext::shared().palette();
    m_title->setText(headerTitle());
    m_time->setText(headerTime());
    m_time->setVisible(!m_time->text().isEmpty());
    QPalette switchPalette = m_liveSwitch->palette();
    // The switch gets these colours through its own palette, so they are written again on each
    // pass to follow a theme change.
    switchPalette.setColor(QPalette::WindowText, palette.ink);
    switchPalette.setColor(QPalette::Window, palette.dark() ? Qt::black : Qt::white);
    m_liveSwitch->setPalette(switchPalette);
    m_picker->update();

    if (!m_state.moleAvailable()) {
        m_pages->setCurrentWidget(m_engineCard);
        return;
    }
    m_pages->setCurrentWidget(m_content);

    // One frame serves the whole pass, so the dashboard, table and error show the same moment.
    const PulseFrame frame = shownFrame();
    PulseDashboard::Inputs inputs;
    // Points at a local variable, so it is valid only until this method returns.
    inputs.frame = &frame;
    inputs.snapshot = s();
    inputs.publicIP = m_model->publicIP();
    inputs.style = m_state.graphStyle();
    inputs.dark = palette.dark();
    inputs.accent = palette.accent;
    m_dashboard->refresh(inputs);
    m_health->refresh(inputs.snapshot, frame.thermalState, frame.samples, inputs.style,
                      inputs.dark);
    m_table->display(rows(frame.processes, m_search, m_order, m_descending), m_search, m_order,
                     m_descending);

    const QString error = frame.error.value_or(QString());
    m_error->setVisible(frame.error.has_value());
    // Written only on a change, so an error that persists doesn't reset the label and tooltip with
    // each sample.
    if (m_error->text() != error) {
        m_error->setText(error);
        m_error->setPlainToolTip(error);
    }
}

} // namespace kelvo
