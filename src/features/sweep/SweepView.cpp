/*
 * Puts the sweep tab on screen as a stack of three pages and passes what the user does on to the
 * model. Signals from the model and the app state start a zero-length timer, and refresh() then
 * picks the page and rewrites its texts, figures and enabled flags from the model's current state.
 * Clicks change the model first; the widgets follow on the next refresh. Questions travel the
 * other way: while starting a clean, the model calls back into ask(), which blocks on a modal
 * alert. The constructor has to build the three pages before the first refresh(), which
 * dereferences their widgets.
 */
#include "features/sweep/SweepView.h"
#include "core/Concurrency.h"

#include "core/models/ByteFormatting.h"
#include "design/BorderedButton.h"
#include "design/EmptyEngineCard.h"
#include "design/Fonts.h"
#include "design/InlineProgressBanner.h"
#include "design/KelvoFrostPanelBackground.h"
#include "design/KelvoGlassCard.h"
#include "design/Layouts.h"
#include "design/LinearProgressBar.h"
#include "design/PaintCache.h"
#include "design/PrimaryKelvoButton.h"
#include "design/Shapes.h"
#include "design/TextStyle.h"
#include "design/ThemeContext.h"
#include "design/ThemedLabel.h"
#include "design/WarningAlert.h"
#include "features/sweep/StaleInstallersCard.h"
#include "features/sweep/SweepControls.h"
#include "features/sweep/SweepReviewList.h"
#include "platform/FileReveal.h"
#include "platform/Workspace.h"
#include "state/AppState.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPaintEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace kelvo {

using Layouts::column;

namespace {

constexpr int kRootSpacing = 14;
// Upper limit for the installers area in refreshInstallers(); a longer list scrolls inside it and
// leaves the height below to the review list.
constexpr int kInstallersMaxHeight = 125;

// The landing's scan button on a capsule of thin material with a light inner edge and a soft
// shadow below.
class LandingButtonFrame : public QWidget
{
public:
    static constexpr int kPadding = 6;
    static constexpr qreal kShadowBlur = 10;
    static constexpr qreal kShadowOffset = 4;

    // Reserves room for the shadow around the capsule, because a widget cannot paint outside its
    // own rectangle. The bottom gets the 4 pixels of the offset on top: with a shadow margin of
    // 20, the sides get 20 and the bottom 24.
    explicit LandingButtonFrame(PrimaryKelvoButton *button, QWidget *parent = nullptr)
        : QWidget(parent)
    {
        const int room = int(std::ceil(Shapes::shadowMargin(kShadowBlur)));
        m_room = QMargins(room, room, room, room + int(kShadowOffset));
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(m_room + QMargins(kPadding, kPadding, kPadding, kPadding));
        layout->addWidget(button);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        connect(&ThemeContext::shared(), &ThemeContext::changed, this,
                qOverload<>(&QWidget::update));
    }

    // How far the shadow reaches below the capsule.
    int shadowBelow() const { return m_room.bottom(); }

protected:
    // The key mixes the two palette values that draw() reads, so a theme change yields a different
    // key. If draw() comes to depend on another theme value, that value has to join the key.
    void paintEvent(QPaintEvent *event) override
    {
        const KelvoThemePalette palette = ThemeContext::shared().palette();
        QPainter target(this);
        m_picture.paint(target, *this, qHashMulti(0, palette.frostTint.rgba(), palette.dark()),
                        [this](QPainter &p) { draw(p); }, event->region());
    }

private:
    void draw(QPainter &p)
    {
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF capsuleRect = QRectF(rect()).marginsRemoved(m_room.toMarginsF());
        const QPainterPath capsule = Shapes::capsule(capsuleRect);
        const qreal dpr = devicePixelRatioF();
        // The blurred shadow is kept between draws and made again when the capsule's size or the
        // screen's pixel ratio differs. Its colour is fixed, so a theme change does not touch it.
        if (m_shadow.isNull() || m_shadowSize != capsuleRect.size() || m_shadowDpr != dpr) {
            m_shadow =
                Shapes::softShadow(Shapes::capsule(QRectF(QPointF(0, 0), capsuleRect.size())),
                                   Shapes::withOpacity(Qt::black, 0.2), kShadowBlur, dpr);
            m_shadowSize = capsuleRect.size();
            m_shadowDpr = dpr;
        }
        const qreal margin = Shapes::shadowMargin(kShadowBlur);
        // The image carries the blur margin on its sides, so it starts that far up and left of the
        // capsule, then moves down by the offset. With a margin of 20 it is drawn at (-20, -16)
        // from the capsule's corner.
        p.drawImage(capsuleRect.topLeft() + QPointF(-margin, kShadowOffset - margin), m_shadow);

        const KelvoThemePalette palette = ThemeContext::shared().palette();
        // Thin material: the backdrop shows through a light frost.
        p.fillPath(capsule, Shapes::withOpacity(palette.frostTint, palette.dark() ? 0.45 : 0.55));
        // Half the pen width of 0.8: a stroke is centred on its path, so this inset keeps its
        // outer edge on the capsule's edge.
        const qreal inset = 0.4;
        p.strokePath(Shapes::capsule(capsuleRect.adjusted(inset, inset, -inset, -inset)),
                     QPen(Shapes::withOpacity(Qt::white, 0.48), 0.8));
    }

    QMargins m_room;
    PaintCache m_picture;
    QImage m_shadow;
    QSizeF m_shadowSize;
    qreal m_shadowDpr = 0;
};

// A widget on the frosted panel, its content inset by `padding`.
QWidget *frosted(QWidget *content, int padding, QWidget *parent = nullptr)
{
    auto *panel = new QWidget(parent);
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(padding, padding, padding, padding);
    layout->setSpacing(0);
    // The layout makes the content a child of the panel, so whoever owns the panel owns both.
    layout->addWidget(content);
    kelvoFrostPanel(panel);
    return panel;
}

} // namespace

// Connects the signals before the first refresh() and before looking for a waiting request, so a
// change raised from here on is not missed. The pages are created without a parent and get one
// when they are added to the stack.
SweepView::SweepView(std::shared_ptr<SweepViewModel> model, AppState &state, QWidget *parent)
    : QWidget(parent), m_model(std::move(model)), m_state(state), m_refreshTimer(new QTimer(this)),
      m_pages(new QStackedWidget)
{
    setObjectName(QStringLiteral("sweep-view"));
    m_refreshTimer->setSingleShot(true);
    m_refreshTimer->setInterval(0);
    connect(m_refreshTimer, &QTimer::timeout, this, &SweepView::refresh);

    // The model outlives the screen when work is in flight; it asks only while the screen is
    // there to answer.
    QPointer<SweepView> self(this);
    m_model->setConfirm([self](const SweepViewModel::Confirmation &question) {
        return self && self->ask(question);
    });

    auto *root = column(this, 0);
    root->addWidget(m_pages);

    // The first page added to a stack becomes its current one, so this card is current until
    // refresh() chooses.
    m_engineCard =
        new EmptyEngineCard(QStringLiteral("Sweep uses the Kelvo engine to preview cleanup."),
                            m_state, Workspace::shared());
    m_engineCard->setObjectName(QStringLiteral("sweep-engine-card"));
    m_pages->addWidget(m_engineCard);
    m_landing = buildLanding();
    m_pages->addWidget(m_landing);
    m_review = buildReview();
    m_pages->addWidget(m_review);

    connect(m_model.get(), &SweepViewModel::changed, this, &SweepView::scheduleRefresh);
    connect(&m_state, &AppState::engineChanged, this, &SweepView::scheduleRefresh);
    connect(&m_state, &AppState::requestsChanged, this, &SweepView::handleAIRequest);

    refresh();
    // A request raised together with the switch to this tab is seen at once.
    handleAIRequest();
}

SweepView::~SweepView()
{
    // Work in flight keeps the model; it must not ask a screen that is gone.
    m_model->setConfirm({});
}

void SweepView::setConfirm(Confirm confirm)
{
    m_confirm = std::move(confirm);
}

QString SweepView::byteText(qint64 bytes)
{
    return ByteFormatting::sizeText(bytes);
}

QWidget *SweepView::buildLanding()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("sweep-landing"));
    auto *layout = column(page, kRootSpacing);

    auto *landing = new QWidget;
    auto *stack = column(landing, 0);
    // The stretch above takes the free height and pushes the button towards the bottom of the
    // landing.
    stack->addStretch(1);
    m_scanButton = new PrimaryKelvoButton(
        QStringLiteral("Scan your Mac"), QStringLiteral("sparkles"), true, [this] { startScan(); });
    m_scanButton->setObjectName(QStringLiteral("sweep-scan"));
    // The large control size.
    m_scanButton->setFixedSize(m_scanButton->sizeHint() + QSize(20, 10));
    auto *frame = new LandingButtonFrame(m_scanButton);
    stack->addWidget(frame, 0, Qt::AlignHCenter);
    // 64 below the capsule; the frame's own shadow room counts towards it.
    stack->addSpacing(std::max(0, 64 - frame->shadowBelow()));
    landing->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    layout->addWidget(landing, 1);

    m_message = new ThemedLabel(QString(), TextStyle::body());
    m_message->setObjectName(QStringLiteral("sweep-landing-message"));
    m_message->setWordWrap(true);
    m_message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // refresh() fills the label and hides this panel when there is nothing to say. Its Maximum
    // height policy keeps it at its text's height, so the landing above takes the rest.
    m_messagePanel = frosted(m_message, 16);
    m_messagePanel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
    layout->addWidget(m_messagePanel);
    return page;
}

QWidget *SweepView::buildReview()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("sweep-review"));
    auto *layout = column(page, kRootSpacing);

    // The banner and the labels of the review start without text; refresh() writes them before the
    // page is shown.
    m_banner = new InlineProgressBanner(QString(), std::nullopt);
    m_banner->setObjectName(QStringLiteral("sweep-progress"));
    layout->addWidget(m_banner);
    layout->addWidget(buildSummary());
    layout->addWidget(buildControlPanel());

    m_list = new SweepReviewList;
    // The row hands over its own copy of the item. The model finds the real one by id, and the
    // list is drawn again on the refresh that follows.
    m_list->setToggle([this](const CleanPlanItem &item) { m_model->toggle(item); });
    layout->addWidget(m_list, 1);
    return page;
}

QWidget *SweepView::buildSummary()
{
    auto *card = new KelvoGlassCard(16);
    card->setObjectName(QStringLiteral("sweep-summary"));
    auto *content = new QWidget;
    auto *stack = column(content, 10);

    auto *figures = new QHBoxLayout;
    auto *left = new QVBoxLayout;
    left->setSpacing(2);
    m_totalLabel = new ThemedLabel(QString(), TextStyle::caption());
    m_totalLabel->setObjectName(QStringLiteral("sweep-total-label"));
    m_totalValue = new ThemedLabel(QString(), Fonts::system(40, QFont::DemiBold));
    m_totalValue->setObjectName(QStringLiteral("sweep-total"));
    left->addWidget(m_totalLabel);
    left->addWidget(m_totalValue);
    auto *right = new QVBoxLayout;
    right->setSpacing(2);
    auto *selectedLabel = new ThemedLabel(QStringLiteral("Selected"), TextStyle::caption());
    m_selectedValue = new ThemedLabel(QString(), TextStyle::headline());
    m_selectedValue->setObjectName(QStringLiteral("sweep-selected"));
    m_selectedCount = new ThemedLabel(QString(), TextStyle::caption());
    m_selectedCount->setObjectName(QStringLiteral("sweep-selected-count"));
    for (QLabel *label :
         {static_cast<QLabel *>(selectedLabel), static_cast<QLabel *>(m_selectedValue),
          static_cast<QLabel *>(m_selectedCount)}) {
        right->addWidget(label, 0, Qt::AlignRight);
    }
    figures->addLayout(left);
    figures->addStretch(1);
    figures->addLayout(right);
    stack->addLayout(figures);

    m_bar = new LinearProgressBar;
    m_bar->setObjectName(QStringLiteral("sweep-selected-bar"));
    stack->addWidget(m_bar);

    m_statusLine = new ThemedLabel(QString(), TextStyle::caption());
    m_statusLine->setObjectName(QStringLiteral("sweep-status"));
    m_statusLine->setWordWrap(true);
    // At most two lines.
    m_statusLine->setMaximumHeight(2 * m_statusLine->fontMetrics().lineSpacing() + 2);
    stack->addWidget(m_statusLine);

    card->setContent(content);
    return card;
}

// Builds the buttons, the help line and the collapsible installers group. The buttons share one
// row widget, so refresh() can switch them off together while the group below stays usable.
QWidget *SweepView::buildControlPanel()
{
    auto *content = new QWidget;
    auto *stack = column(content, 8);

    m_controlsRow = new QWidget;
    m_controlsRow->setObjectName(QStringLiteral("sweep-controls"));
    auto *row = new QHBoxLayout(m_controlsRow);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    m_rescan = new PrimaryKelvoButton(QStringLiteral("Rescan"), QStringLiteral("eye"), true,
                                      [this] { startScan(); });
    m_rescan->setObjectName(QStringLiteral("sweep-rescan"));
    m_sweep = new PrimaryKelvoButton(QStringLiteral("Sweep with Kelvo"), QStringLiteral("sparkles"),
                                     false, [this] { startClean(); });
    m_sweep->setObjectName(QStringLiteral("sweep-primary"));
    m_aiOnly = new SweepCheckbox(QStringLiteral("Show AI only"));
    m_aiOnly->setObjectName(QStringLiteral("sweep-ai-only"));
    // Listens to clicked rather than toggled: refresh() calls setChecked(), which emits toggled
    // but not clicked, so writing the model's state into the box does not come back as a user
    // action.
    connect(m_aiOnly, &QAbstractButton::clicked, this, [this](bool on) { m_model->setAIOnly(on); });
    m_paths = new SweepCheckbox(QStringLiteral("Paths"));
    m_paths->setObjectName(QStringLiteral("sweep-paths"));
    connect(m_paths, &QAbstractButton::clicked, this,
            [this](bool on) { m_model->setShowPaths(on); });
    m_selectAll = new BorderedButton(QStringLiteral("Select all"));
    m_selectAll->setObjectName(QStringLiteral("sweep-select-all"));
    connect(m_selectAll, &QAbstractButton::clicked, this, [this] { selectVisible(true); });
    m_clear = new BorderedButton(QStringLiteral("Clear"));
    m_clear->setObjectName(QStringLiteral("sweep-clear"));
    connect(m_clear, &QAbstractButton::clicked, this, [this] { selectVisible(false); });
    m_back = new BorderedButton(QStringLiteral("Back"));
    m_back->setObjectName(QStringLiteral("sweep-back"));
    // Without a plan the next refresh falls back to the landing. The filter is cleared as well, so
    // the next scan opens with its full list. Both calls may emit changed(), and the timer makes
    // one redraw of them.
    connect(m_back, &QAbstractButton::clicked, this, [this] {
        m_model->dropPlan();
        m_model->setAIOnly(false);
    });
    row->addWidget(m_rescan);
    row->addWidget(m_sweep);
    row->addWidget(m_aiOnly);
    row->addWidget(m_paths);
    row->addStretch(1);
    row->addWidget(m_selectAll);
    row->addWidget(m_clear);
    row->addWidget(m_back);
    stack->addWidget(m_controlsRow);

    m_help = new ThemedLabel(QString(), TextStyle::caption());
    m_help->setObjectName(QStringLiteral("sweep-help"));
    m_help->setWordWrap(true);
    stack->addWidget(m_help);

    m_installersToggle = new SweepDisclosure(QStringLiteral("Stale installers"));
    m_installersToggle->setObjectName(QStringLiteral("sweep-installers-toggle"));
    stack->addWidget(m_installersToggle);

    StaleInstallersCard::Actions actions;
    // The installer's path serves as the informative text, so the list of paths stays empty and
    // the alert has no list box.
    actions.confirmTrash = [this](const StaleInstaller &installer) {
        return ask({QStringLiteral("Move installer to Trash?"),
                    installer.path,
                    {QStringLiteral("Cancel"), QStringLiteral("Continue")},
                    {}});
    };
    // The card's messages go through the model's status, so they appear in the summary's status
    // line.
    actions.setStatus = [this](const QString &status) { m_model->setStatus(status); };
    actions.reveal = [this](const QString &path, std::function<void(bool)> shown) {
        // The reveal finishes later, so the callback is moved into the continuation to stay alive
        // until then.
        whenFinished(this, FileReveal::reveal(path),
                     [shown = std::move(shown)](const QFuture<bool> &revealed) {
                         // The order of the two tests matters: result() rethrows an exception
                         // stored in the future, so it is read after succeeded() has agreed. A
                         // failed reveal is reported as false.
                         shown(succeeded(revealed) && revealed.result());
                     });
    };
    m_installers = new StaleInstallersCard(std::move(actions));
    m_installersArea = new QScrollArea;
    m_installersArea->setObjectName(QStringLiteral("sweep-installers"));
    // setWidget() switches background filling on for the card, so the call below that switches it
    // off has to come after this one.
    m_installersArea->setWidget(m_installers);
    m_installersArea->setWidgetResizable(true);
    // The scroll area paints its page by default; the card sits on the panel as it is.
    m_installers->setAutoFillBackground(false);
    m_installersArea->setFrameShape(QFrame::NoFrame);
    m_installersArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_installersArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_installersArea->setAutoFillBackground(false);
    m_installersArea->viewport()->setAutoFillBackground(false);
    useSlimScrollBar(m_installersArea);
    m_installersArea->setVisible(false);
    stack->addWidget(m_installersArea);
    // Reacts to toggled, so opening or closing the group takes effect at once without waiting for
    // a model change.
    connect(m_installersToggle, &QAbstractButton::toggled, this, [this] { refreshInstallers(); });

    return frosted(content, 12);
}

// Starts the timer unless it is already running, so a burst of changes ends in one refresh() once
// control is back in the event loop. Ticking 30 rows emits changed() 30 times and redraws once.
void SweepView::scheduleRefresh()
{
    if (!m_refreshTimer->isActive()) {
        m_refreshTimer->start();
    }
}

void SweepView::refreshNow()
{
    // A pending refresh would draw the same state a second time, so it is dropped first.
    m_refreshTimer->stop();
    refresh();
}

// Answers from the page on show, not from the model. Between a change and the refresh it
// scheduled, this still gives the previous layout.
SweepView::Layout SweepView::layoutShown() const
{
    if (m_pages->currentWidget() == m_engineCard) {
        return Layout::EngineSetup;
    }
    return m_pages->currentWidget() == m_landing ? Layout::Landing : Layout::Review;
}

void SweepView::showPage(QWidget *page)
{
    // Only the page on show counts towards the screen's minimum size, so the landing does not
    // scroll for the review's sake.
    for (int i = 0; i < m_pages->count(); ++i) {
        QWidget *each = m_pages->widget(i);
        const auto policy = each == page ? QSizePolicy::Expanding : QSizePolicy::Ignored;
        // The policy is written on a real change alone, since setting it makes the surrounding
        // layout compute itself again, and refresh() passes here each time.
        if (each->sizePolicy().verticalPolicy() != policy) {
            each->setSizePolicy(policy, policy);
        }
    }
    if (m_pages->currentWidget() != page) {
        m_pages->setCurrentWidget(page);
    }
}

// Chooses the page in a fixed order: a missing engine comes first, even with a plan in hand; then
// the landing, if there is neither a plan nor work in flight; otherwise the review. The first two
// return early, so the review's widgets keep their old contents until that page is needed again.
void SweepView::refresh()
{
    const SweepViewModel &vm = *m_model;
    // Counts as a reason to show the review, because a running scan has already let go of its plan
    // and would otherwise drop back to the landing.
    const bool busy = vm.isScanning() || vm.isCleaning();
    if (!m_state.moleAvailable()) {
        showPage(m_engineCard);
        return;
    }
    if (!vm.plan() && !busy) {
        showPage(m_landing);
        QString message;
        // An error comes first. Of the statuses, the landing repeats just the one that
        // finishClean() sets, recognised by its opening words, so the two texts have to change
        // together. Others, such as the model's initial status, leave the panel hidden.
        if (vm.error()) {
            message = *vm.error();
        } else if (vm.status().startsWith(QStringLiteral("Sweep finished"))) {
            message = vm.status();
        }
        m_message->setText(message);
        m_messagePanel->setVisible(!message.isEmpty());
        return;
    }
    showPage(m_review);

    m_banner->setVisible(busy);
    m_banner->setTitle(vm.status());
    m_banner->setProgress(vm.progress());

    // While a full clean re-checks and runs, the plan the user reviewed stays on show.
    const bool showsReviewed = !vm.plan() && vm.isCleaning() && vm.cleaningPlan();
    // During a scan there is neither plan, so the list is empty and the sums cover nothing. An AI
    // clean keeps the model's plan while it moves the paths, so its rows still come through
    // visibleItems() with the filter applied.
    const QList<CleanPlanItem> items = showsReviewed ? vm.cleaningPlan()->items : vm.visibleItems();
    const qint64 total = CleanPlan::sumBytes(items);
    QList<CleanPlanItem> selectedItems;
    for (const CleanPlanItem &item : items) {
        if (item.selected) {
            selectedItems.append(item);
        }
    }
    const qint64 selected = CleanPlan::sumBytes(selectedItems);
    const qsizetype selectedCount = selectedItems.size();
    m_totalLabel->setText(vm.aiOnly() ? QStringLiteral("AI Cleanup")
                                      : QStringLiteral("Estimated reclaimable"));
    m_totalValue->setText(byteText(total));
    m_selectedValue->setText(byteText(selected));
    m_selectedCount->setText(QStringLiteral("%1 items").arg(selectedCount));
    // The divisor is at least 1, so an empty plan gives 0 / 1 = 0 and no division by zero. With
    // 300 of 1200 bytes selected the bar stands at 0.25.
    m_bar->setValue(double(selected) / (total < 1 ? 1.0 : double(total)));
    m_statusLine->setText(vm.error().value_or(vm.status()));

    // A disabled row disables the controls inside it whatever their own flags say; the flags set
    // below take effect once the row is enabled again.
    m_controlsRow->setEnabled(!busy);
    m_rescan->setEnabled(!busy);
    // canSweep() also checks the paths of an AI selection, so the button can stay off although
    // rows are ticked.
    m_sweep->setEnabled(vm.canSweep());
    const QString primary =
        vm.aiOnly() ? QStringLiteral("Trash AI caches & logs") : QStringLiteral("Sweep with Kelvo");
    // The two captions differ in width, so a change needs a new accessible name and a new layout
    // pass. An unchanged caption skips both.
    if (m_sweep->text() != primary) {
        m_sweep->setText(primary);
        m_sweep->setAccessibleName(primary);
        m_sweep->updateGeometry();
    }
    m_aiOnly->setChecked(vm.aiOnly());
    m_aiOnly->setEnabled(!vm.isCleaning());
    m_paths->setChecked(vm.showPaths());
    m_help->setText(vm.aiOnly() ? QStringLiteral("Only selected AI caches and logs with verified "
                                                 "paths can move to Trash. Uncheck other rows to "
                                                 "proceed.")
                                : QStringLiteral("Full cleanup requires all items selected. "
                                                 "Protect paths in Settings and scan again."));

    // The empty message only for a finished scan that found nothing.
    m_list->showItems(items, vm.showPaths(), vm.aiOnly(), busy);
    // Keeps the selection the user confirmed from being changed while the clean is running.
    m_list->setEnabled(!vm.isCleaning());
    // With the group open, this lists the installers again on each redraw of the review, not just
    // when the group is toggled.
    refreshInstallers();
}

void SweepView::refreshInstallers()
{
    if (!m_installersToggle->isChecked()) {
        useSlimScrollBar(m_installersArea);
        m_installersArea->setVisible(false);
        return;
    }
    // Listed again each time the group shows, so a moved or deleted installer drops out.
    const bool any = m_installers->reload();
    m_installersArea->setVisible(any);
    // The area takes the card's own height up to the limit: a card of 80 pixels gets 80 and no
    // scroll bar, one of 300 gets 125 and scrolls. With no installers the area stays hidden even
    // though the group is open.
    if (any) {
        m_installers->adjustSize();
        m_installersArea->setFixedHeight(
            std::min(m_installers->sizeHint().height(), kInstallersMaxHeight));
    }
}

// Redraws straight away, so the screen does not first appear with what it held when it was last
// drawn.
void SweepView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    refreshNow();
}

// Turns a request from elsewhere in the app into the AI filter, with paths shown, and a scan if
// there is no plan yet. It runs from the constructor as well as from the signal.
void SweepView::handleAIRequest()
{
    if (!m_state.requestAI()) {
        return;
    }
    // Consumed here; the change this makes runs the handler again, which stops above.
    m_state.setRequestAI(false);
    // The request has been used up by now, so one that arrives during a clean is dropped and does
    // not take effect afterwards.
    if (m_model->isCleaning()) {
        return;
    }
    m_model->setAIOnly(true);
    m_model->setShowPaths(true);
    // A plan already in hand is kept and merely filtered. If a scan is running, scan() returns
    // without starting another, and its result arrives with the filter already set.
    if (m_state.moleAvailable() && !m_model->plan()) {
        startScan();
    }
}

// Brings the visible rows to one state by flipping those that differ: with 3 of 5 ticked,
// selecting flips 2 and clearing flips 3. Under the AI filter the hidden rows keep their state.
// The loop runs over its own list, as toggle() changes the plan's items meanwhile.
void SweepView::selectVisible(bool selected)
{
    const QList<CleanPlanItem> items = m_model->visibleItems();
    for (const CleanPlanItem &item : items) {
        if (item.selected != selected) {
            m_model->toggle(item);
        }
    }
}

void SweepView::startScan()
{
    // The returned future is not needed: progress, result and failure reach the view through
    // changed().
    m_model->scan();
}

// clean() asks its question before it returns, so a modal alert may open and close inside this
// call.
void SweepView::startClean()
{
    m_model->clean();
}

// Answers the model's questions and those of the installers card. A handler set by setConfirm()
// replaces the message box completely. exec() runs an event loop of its own, so timers, refreshes
// and other model changes can happen before the answer is back.
bool SweepView::ask(const SweepViewModel::Confirmation &question)
{
    if (m_confirm) {
        return m_confirm(question);
    }
    std::unique_ptr<QMessageBox> alert = buildAlert(question, window());
    alert->exec();
    return WarningAlert::proceeded(*alert);
}

std::unique_ptr<QMessageBox> SweepView::buildAlert(const SweepViewModel::Confirmation &question,
                                                   QWidget *parent)
{
    std::unique_ptr<QMessageBox> alert =
        WarningAlert::build(question.message, question.informativeText, question.buttons, parent);
    if (!question.paths.isEmpty()) {
        auto *paths = new QPlainTextEdit(question.paths.join(QLatin1Char('\n')));
        paths->setObjectName(QStringLiteral("sweep-alert-paths"));
        paths->setReadOnly(true);
        paths->setLineWrapMode(QPlainTextEdit::WidgetWidth);
        paths->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        paths->setFixedSize(440, 155);
        paths->setFont(Fonts::monospaced(11));
        // Under the texts, above the buttons.
        auto *grid = qobject_cast<QGridLayout *>(alert->layout());
        auto *buttons = alert->findChild<QDialogButtonBox *>();
        auto *label = alert->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
        const int labelIndex = grid && label ? grid->indexOf(label) : -1;
        if (grid && buttons && labelIndex >= 0) {
            int labelRow = 0, labelColumn = 0, rowSpan = 0, columnSpan = 0;
            grid->getItemPosition(labelIndex, &labelRow, &labelColumn, &rowSpan, &columnSpan);
            // Taken out of the grid, the button box remains a child of the alert, so it can be
            // placed again lower down.
            grid->removeWidget(buttons);
            // Removing a widget does not shrink the grid. With 4 rows, numbered 0 to 3, the paths
            // go to row 4 and the buttons to row 5. The list starts in the label's column and runs
            // to the last one.
            const int row = grid->rowCount();
            grid->addWidget(paths, row, labelColumn, 1, grid->columnCount() - labelColumn);
            grid->addWidget(buttons, row + 1, 0, 1, grid->columnCount());
        } else {
            // Gives the list an owner, which addWidget() does in the other branch.
            paths->setParent(alert.get());
        }
    }
    return alert;
}

} // namespace kelvo
