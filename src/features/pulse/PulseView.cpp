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
#include "features/pulse/PulseVisibility.h"
#include "platform/Workspace.h"
#include "state/AppState.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QStackedWidget>
#include <QTimer>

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
    m_moleAvailable = m_state.moleAvailable();
    m_refreshTimer->setSingleShot(true);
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
    m_dashboard = new PulseDashboard;
    content->addWidget(m_dashboard);
    // One line, cut short; the whole error in its tooltip.
    m_error = new ShrinkingLabel(QString(), screenFont(), 1);
    m_error->setObjectName(QStringLiteral("pulse-error"));
    m_error->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    content->addWidget(m_error);
    content->addStretch(1);
    m_pages->addWidget(m_content);
    stack->addWidget(m_pages, 1);

    m_visibility = new PulseVisibility(this, [this](bool visible) { reportVisible(visible); });

    connect(&m_model->metrics(), &LiveHostMetrics::changed, this, &PulseView::scheduleRefresh);
    connect(m_model.get(), &PulseViewModel::changed, this, &PulseView::scheduleRefresh);
    connect(&m_state, &AppState::engineChanged, this, &PulseView::engineChanged);
    connect(&m_state, &AppState::settingsChanged, this, &PulseView::scheduleRefresh);
    connect(&ThemeContext::shared(), &ThemeContext::changed, this, &PulseView::scheduleRefresh);

    refresh();
}

PulseView::~PulseView()
{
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

void PulseView::setLive(bool live)
{
    if (live == m_live) {
        return;
    }
    m_live = live;
    if (m_liveSwitch->isChecked() != live) {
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

PulseFrame PulseView::shownFrame() const
{
    return m_frozen ? *m_frozen : PulseFrame(m_model->metrics());
}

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

void PulseView::updateSampling()
{
    KelvoRenderGate &gate = m_state.renderGate();
    if (m_live && m_visible && m_state.moleAvailable()) {
        gate.setPulseVisible(true);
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
    if (!m_shown) {
        m_shown = true;
        // The engine's availability as it is at the first showing.
        m_moleAvailable = m_state.moleAvailable();
        updateSampling();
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
    if (!m_refreshTimer->isActive()) {
        m_refreshTimer->start();
    }
}

void PulseView::refreshNow()
{
    m_refreshTimer->stop();
    refresh();
}

void PulseView::refresh()
{
    const KelvoThemePalette palette = ThemeContext::shared().palette();
    m_title->setText(headerTitle());
    m_time->setText(headerTime());
    m_time->setVisible(!m_time->text().isEmpty());
    QPalette switchPalette = m_liveSwitch->palette();
    switchPalette.setColor(QPalette::WindowText, palette.ink);
    switchPalette.setColor(QPalette::Window, palette.dark() ? Qt::black : Qt::white);
    m_liveSwitch->setPalette(switchPalette);
    m_picker->update();

    if (!m_state.moleAvailable()) {
        m_pages->setCurrentWidget(m_engineCard);
        return;
    }
    m_pages->setCurrentWidget(m_content);

    const PulseFrame frame = shownFrame();
    PulseDashboard::Inputs inputs;
    inputs.frame = &frame;
    inputs.snapshot = s();
    inputs.publicIP = m_model->publicIP();
    inputs.style = m_state.graphStyle();
    inputs.dark = palette.dark();
    inputs.accent = palette.accent;
    m_dashboard->refresh(inputs);

    const QString error = frame.error.value_or(QString());
    m_error->setVisible(frame.error.has_value());
    if (m_error->text() != error) {
        m_error->setText(error);
        m_error->setPlainToolTip(error);
    }
}

} // namespace kelvo
