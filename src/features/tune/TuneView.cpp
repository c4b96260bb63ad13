/*
 * Shows the maintenance plan as a header, a report that folds open and one row per task, or an
 * engine card in its place while no engine is available. The model holds the plan; its changed
 * signal starts a zero-interval timer, so a burst of changes ends in one refresh() that copies the
 * model into the widgets. Buttons and the first show only start a scan or a run on the model, and
 * the results come back through that signal. buildPlan() has to run before the first refresh(),
 * which writes to the widgets it creates.
 */
#include "features/tune/TuneView.h"

#include "core/cli/EngineDisplay.h"
#include "design/EmptyEngineCard.h"
#include "design/Fonts.h"
#include "design/InlineProgressBanner.h"
#include "design/KelvoFrostPanelBackground.h"
#include "design/Layouts.h"
#include "design/PrimaryKelvoButton.h"
#include "design/Shapes.h"
#include "design/TextStyle.h"
#include "design/ThemeContext.h"
#include "design/ThemedLabel.h"
#include "design/WarningAlert.h"
#include "features/sweep/SweepControls.h"
#include "platform/Workspace.h"
#include "state/AppState.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QShowEvent>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace kelvo {

using Layouts::column;

namespace {

constexpr int kRootSpacing = 14;
constexpr int kRowSpacing = 6;
constexpr int kRowPadding = 14;
constexpr int kReportInset = 8;

// Wraps a colour that does not depend on the theme as a role: the palette passed in is ignored and
// the captured colour is returned.
ThemedLabel::ColorRole fixed(QColor color)
{
    return [color](const KelvoThemePalette &) { return color; };
}

// Planned takes the accent from the palette it is given at each call, so it follows a theme
// change. Passing it through stateColor() like the others would freeze the accent at the moment
// the row was built.
ThemedLabel::ColorRole stateRole(OptimizeTask::State state)
{
    if (state == OptimizeTask::State::Planned) {
        return [](const KelvoThemePalette &palette) { return palette.accent; };
    }
    return fixed(TuneView::stateColor(state));
}

// The state's name in bold caption and the state colour, inset 7 on a capsule of chipFill.
class StateChip : public QWidget
{
public:
    static constexpr qreal kPadding = 7;

    explicit StateChip(OptimizeTask::State state, QWidget *parent = nullptr)
        : QWidget(parent), m_state(state), m_text(OptimizeTask::rawValue(state))
    {
        setObjectName(QStringLiteral("tune-task-chip"));
        setAccessibleName(m_text);
        // Keeps the chip at its size hint, so a tall row with wrapped text does not stretch the
        // capsule.
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        // The chip paints itself, so it must ask for a repaint when the theme changes;
        // paintEvent() then reads the new palette.
        connect(&ThemeContext::shared(), &ThemeContext::changed, this,
                qOverload<>(&QWidget::update));
    }

    QString text() const { return m_text; }

    // Rounds up so that fractional text widths are not clipped: a text 41.3 wide and 14 high gives
    // 41.3 + 14 = 55.3, so 56, by 28.
    QSize sizeHint() const override
    {
        const QFontMetricsF fm(TextStyle::caption(QFont::Bold));
        return {int(std::ceil(fm.horizontalAdvance(m_text) + 2 * kPadding)),
                int(std::ceil(fm.height() + 2 * kPadding))};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const KelvoThemePalette palette = ThemeContext::shared().palette();
        p.fillPath(Shapes::capsule(QRectF(rect())), palette.chipFill);
        p.setFont(TextStyle::caption(QFont::Bold));
        p.setPen(stateRole(m_state)(palette));
        p.drawText(QRectF(rect()), Qt::AlignCenter | Qt::TextSingleLine, m_text);
    }

private:
    OptimizeTask::State m_state;
    QString m_text;
};

// One maintenance task on the frost panel: the state symbol, section over title, the chip.
QWidget *taskRow(const OptimizeTask &task)
{
    // The row is a snapshot of the task, with no link back to it; a changed state shows only when
    // showTasks() builds the row again. It has no parent until it is added to the list's layout.
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("tune-task-%1").arg(task.id));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(kRowPadding, kRowPadding, kRowPadding, kRowPadding);
    layout->setSpacing(10);

    auto *symbol = new SymbolLabel(TuneView::stateSymbol(task.state), QString(),
                                   TextStyle::headline(), stateRole(task.state));
    symbol->setObjectName(QStringLiteral("tune-task-symbol"));
    layout->addWidget(symbol, 0, Qt::AlignVCenter);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *section = new ThemedLabel(EngineDisplay::message(task.section),
                                    TextStyle::caption(QFont::Bold), &ThemedLabel::secondaryInk);
    section->setObjectName(QStringLiteral("tune-task-section"));
    section->setWordWrap(true);
    auto *title = new ThemedLabel(EngineDisplay::message(task.title),
                                  TextStyle::callout(QFont::Bold), &ThemedLabel::ink);
    title->setObjectName(QStringLiteral("tune-task-title"));
    title->setWordWrap(true);
    texts->addWidget(section);
    texts->addWidget(title);
    // The texts take the spare width and wrap within it, while the symbol and the chip keep their
    // own widths.
    layout->addLayout(texts, 1);

    layout->addWidget(new StateChip(task.state), 0, Qt::AlignVCenter);
    kelvoFrostPanel(row);
    return row;
}

} // namespace

// The state is kept by reference and must outlive the view; the model is shared, so a run can keep
// it after the view is gone.
TuneView::TuneView(std::shared_ptr<TuneViewModel> model, AppState &state, QWidget *parent)
    : QWidget(parent), m_model(std::move(model)), m_state(state), m_refreshTimer(new QTimer(this)),
      m_pages(new QStackedWidget)
{
    setObjectName(QStringLiteral("tune-view"));
    m_refreshTimer->setSingleShot(true);
    // A zero interval fires on the next pass of the event loop, after the code that is changing
    // the model has returned.
    m_refreshTimer->setInterval(0);
    connect(m_refreshTimer, &QTimer::timeout, this, &TuneView::refresh);

    // A run in flight keeps the model; it asks only while the screen is there to answer.
    QPointer<TuneView> self(this);
    m_model->setConfirm([self](const TuneViewModel::Confirmation &question) {
        if (!self) {
            return false;
        }
        // Read at the time of the question, so a handler set after construction is used too;
        // otherwise the alert opens over the view's top-level window.
        if (self->m_confirm) {
            return self->m_confirm(question);
        }
        return WarningAlert::ask(question.message, question.informativeText, question.buttons,
                                 self->window());
    });

    auto *root = column(this, 0);
    root->addWidget(m_pages);
    m_engineCard = new EmptyEngineCard(
        QStringLiteral("Tune uses the Kelvo engine to preview system maintenance."), m_state,
        Workspace::shared());
    m_engineCard->setObjectName(QStringLiteral("tune-engine-card"));
    m_pages->addWidget(m_engineCard);
    // Creates the widgets that refresh() fills, so it comes before the connections and the first
    // refresh() below.
    m_plan = buildPlan();
    m_pages->addWidget(m_plan);

    connect(m_model.get(), &TuneViewModel::changed, this, &TuneView::scheduleRefresh);
    // When an engine appears, the plan page comes up first and a preview starts if there are no
    // tasks yet. When it goes away, the refresh switches to the card and previewIfNeeded() does
    // nothing.
    connect(&m_state, &AppState::engineChanged, this, [this] {
        refreshNow();
        previewIfNeeded();
    });
    refresh();
}

TuneView::~TuneView()
{
    // A run in flight goes on without this screen.
    m_model->setConfirm({});
}

// Creates the plan page and sets the member pointers to its widgets. The texts start empty, since
// refresh() supplies them; the page is returned without a parent and the page stack takes it over.
QWidget *TuneView::buildPlan()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("tune-plan"));
    auto *layout = column(page, kRootSpacing);

    auto *header = new QHBoxLayout;
    header->setSpacing(10);
    m_refresh = new PrimaryKelvoButton(QStringLiteral("Refresh plan"), QStringLiteral("eye"), true,
                                       [this] { m_model->scan(); });
    m_refresh->setObjectName(QStringLiteral("tune-refresh"));
    m_apply = new PrimaryKelvoButton(QStringLiteral("Tune with Kelvo"),
                                     QStringLiteral("slider.horizontal.3"), false,
                                     [this] { startApply(); });
    m_apply->setObjectName(QStringLiteral("tune-apply"));
    m_status = new ThemedLabel(QString(), TextStyle::caption(), &ThemedLabel::secondaryInk);
    m_status->setObjectName(QStringLiteral("tune-status"));
    header->addWidget(m_refresh, 0, Qt::AlignVCenter);
    header->addWidget(m_apply, 0, Qt::AlignVCenter);
    header->addWidget(m_status, 0, Qt::AlignVCenter);
    header->addStretch(1);
    layout->addLayout(header);

    m_infoRow = new QWidget;
    m_infoRow->setObjectName(QStringLiteral("tune-info"));
    auto *info = new QHBoxLayout(m_infoRow);
    info->setContentsMargins(0, 0, 0, 0);
    m_system = new ThemedLabel(QString(), TextStyle::callout(), &ThemedLabel::secondaryInk);
    m_system->setObjectName(QStringLiteral("tune-system"));
    m_summary =
        new ThemedLabel(QString(), TextStyle::callout(QFont::Bold), &ThemedLabel::secondaryInk);
    m_summary->setObjectName(QStringLiteral("tune-summary"));
    info->addWidget(m_system, 0, Qt::AlignVCenter);
    info->addStretch(1);
    info->addWidget(m_summary, 0, Qt::AlignVCenter);
    layout->addWidget(m_infoRow);

    m_banner = new InlineProgressBanner(QString(), std::nullopt);
    m_banner->setObjectName(QStringLiteral("tune-progress"));
    layout->addWidget(m_banner);

    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("tune-list"));
    auto *stack = column(content, kRowSpacing);
    // Room for the panels' shadows at the sides.
    stack->setContentsMargins(4, 0, 4, 8);

    m_reportGroup = new QWidget;
    m_reportGroup->setObjectName(QStringLiteral("tune-report-group"));
    auto *group = column(m_reportGroup, 6);
    group->setContentsMargins(kReportInset, kReportInset, kReportInset, kReportInset);
    m_reportToggle = new SweepDisclosure(QStringLiteral("Maintenance report"));
    m_reportToggle->setObjectName(QStringLiteral("tune-report-toggle"));
    group->addWidget(m_reportToggle, 0, Qt::AlignLeft);
    m_report = new ThemedLabel(QString(), Fonts::monospaced(TextStyle::caption().pointSizeF()));
    m_report->setObjectName(QStringLiteral("tune-report"));
    m_report->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_report->setWordWrap(true);
    m_report->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_report->setVisible(false);
    group->addWidget(m_report);
    // Opening or closing the report changes the height of the list, so the scroll area has to
    // measure it again.
    connect(m_reportToggle, &QAbstractButton::toggled, this, [this](bool open) {
        m_report->setVisible(open);
        relayoutList();
    });
    // On the frost panel, so the report reads over any backdrop.
    kelvoFrostPanel(m_reportGroup);
    stack->addWidget(m_reportGroup);

    // The rows have a layout of their own between the report and the closing stretch, so
    // showTasks() can simply append and the order on the page holds.
    m_rowsLayout = new QVBoxLayout;
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(kRowSpacing);
    stack->addLayout(m_rowsLayout);
    // Takes up the spare height when the list is shorter than the view, so the rows stay together
    // at the top.
    stack->addStretch(1);

    m_scroll = new QScrollArea;
    m_scroll->setObjectName(QStringLiteral("tune-scroll"));
    m_scroll->setWidget(content);
    // The content follows the width of the viewport, which the wrapped texts need, as there is no
    // horizontal scroll bar to reach anything wider.
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The scroll area paints its page by default; the rows sit on the backdrop as they are.
    m_scroll->setAutoFillBackground(false);
    m_scroll->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    useSlimScrollBar(m_scroll);
    layout->addWidget(m_scroll, 1);
    return page;
}

// Prepares the log for this screen and the maintenance sheet alike. "\r\n" must be replaced first:
// "a\r\nb" becomes "a\nb", while the other order would give "a\n\nb" with an extra empty line. A
// lone "\r" starts a new line as well, so "10%\r20%" is shown as two lines.
QString TuneView::reportText(const QString &log)
{
    QString text = EngineDisplay::message(log);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

// The accent is that of the theme at the moment of the call. The switch has no default, so a
// compiler can warn when a new state is not handled; a value outside the enum gives an invalid
// colour.
QColor TuneView::stateColor(OptimizeTask::State state)
{
    switch (state) {
    case OptimizeTask::State::Planned:
        return ThemeContext::shared().palette().accent;
    case OptimizeTask::State::Done:
        return KelvoThemePalette::hue(KelvoThemePalette::Hue::Green);
    case OptimizeTask::State::Skipped:
        return KelvoThemePalette::hue(KelvoThemePalette::Hue::Orange);
    case OptimizeTask::State::Blocked:
        return KelvoThemePalette::hue(KelvoThemePalette::Hue::Red);
    }
    return {};
}

// A value outside the enum gives an empty name.
QString TuneView::stateSymbol(OptimizeTask::State state)
{
    switch (state) {
    case OptimizeTask::State::Planned:
        return QStringLiteral("circle");
    case OptimizeTask::State::Done:
        return QStringLiteral("checkmark.seal.fill");
    case OptimizeTask::State::Skipped:
        return QStringLiteral("forward.fill");
    case OptimizeTask::State::Blocked:
        return QStringLiteral("hand.raised.fill");
    }
    return {};
}

// Answers from the page on display, so it reflects the last refresh() and not a change of engine
// state that has yet to be applied.
bool TuneView::showsEngineCard() const
{
    return m_pages->currentWidget() == m_engineCard;
}

// Changes that arrive while a refresh is pending join it: five in a row give one refresh(), which
// reads the model's latest state.
void TuneView::scheduleRefresh()
{
    if (!m_refreshTimer->isActive()) {
        m_refreshTimer->start();
    }
}

void TuneView::refreshNow()
{
    // The pending refresh would only repeat the work done here.
    m_refreshTimer->stop();
    refresh();
}

void TuneView::refresh()
{
    // Without an engine the plan's widgets keep their old contents out of sight; the next
    // refresh() with an engine rewrites them before they matter again.
    if (!m_state.moleAvailable()) {
        m_pages->setCurrentWidget(m_engineCard);
        return;
    }
    m_pages->setCurrentWidget(m_plan);
    const TuneViewModel &vm = *m_model;
    m_refresh->setEnabled(!vm.busy());
    m_apply->setEnabled(vm.canApply());
    m_status->setText(vm.status());

    m_system->setText(vm.system());
    m_summary->setText(vm.summary());
    // With neither text there is nothing to show, and hiding the row also removes its gap from the
    // page.
    m_infoRow->setVisible(!vm.system().isEmpty() || !vm.summary().isEmpty());

    m_banner->setVisible(vm.busy());
    m_banner->setTitle(vm.status());

    const QString report = reportText(vm.log());
    // Called on a line of its own because it rebuilds the rows as well as reporting on them;
    // placed to the right of the "||" below, it would be skipped whenever the report had changed.
    const bool rowsChanged = showTasks(vm.tasks());
    // The old report text has to be compared before setText() below replaces it, or a change would
    // go unnoticed and the list would keep its old height.
    const bool changed = rowsChanged || m_report->text() != report;
    m_reportGroup->setVisible(!vm.log().isEmpty());
    m_report->setText(report);
    if (changed) {
        relayoutList();
    }
}

// Posted rather than sent, so the measuring happens after the present changes are complete. The
// event queue takes ownership of the event, which is why it is created with new.
void TuneView::relayoutList()
{
    // The rows and the report wrap their text, so their height follows the width; the scroll
    // area reads that height again only when asked.
    QCoreApplication::postEvent(m_scroll, new QEvent(QEvent::LayoutRequest));
}

// Rebuilds all rows when the list differs in any way and returns true; an equal list leaves the
// widgets alone and returns false. An empty list removes the rows.
bool TuneView::showTasks(const QList<OptimizeTask> &tasks)
{
    if (tasks == m_shownTasks && m_rows.size() == tasks.size()) {
        return false;
    }
    for (QWidget *row : std::as_const(m_rows)) {
        m_rowsLayout->removeWidget(row);
        // Deleted at once, so old and new rows are never in the list together. The rows have no
        // controls that could call back into this method while they are being deleted.
        delete row;
    }
    m_rows.clear();
    for (const OptimizeTask &task : tasks) {
        QWidget *row = taskRow(task);
        m_rowsLayout->addWidget(row);
        m_rows.append(row);
    }
    // The basis for the next comparison; it must always describe the widgets in m_rows, so the two
    // are updated together.
    m_shownTasks = tasks;
    return true;
}

void TuneView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Runs for every kind of show, so the page is up to date before the preview check below.
    refreshNow();
    // Shown by Kelvo (its tab chosen), not the window coming back from the desktop.
    if (!event->spontaneous()) {
        previewIfNeeded();
    }
}

// Goes by the tasks alone, so a preview that ended with none is tried again the next time the
// screen is shown.
void TuneView::previewIfNeeded()
{
    // A screen that already shows rows keeps them; a preview under way is left to finish.
    if (m_state.moleAvailable() && m_model->tasks().isEmpty()) {
        m_model->scan();
    }
}

void TuneView::startApply()
{
    // From the event loop, not from inside the click: the alert runs its own loop, and the
    // screen may be dropped while it is up; the model stays for the run.
    std::shared_ptr<TuneViewModel> model = m_model;
    // The model is the context object of the queued call; with the view in that place, Qt would
    // discard the call if the view were deleted first.
    QMetaObject::invokeMethod(
        model.get(), [model] { model->apply(); }, Qt::QueuedConnection);
}

} // namespace kelvo
