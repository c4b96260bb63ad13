/*
 * Builds the Disk tab's two pages once and afterwards only rewrites their contents from the model.
 * A click goes to the model, the model emits changed, and a zero-length timer gathers such
 * signals, theme and engine changes and resizes into one refresh that sets the widgets anew. No
 * widget's state is taken as the truth, so a control shows a new mode only once the model has
 * taken it on. Row list and treemap share a single hovered path, which is passed to both from
 * here. The model is held by shared pointer and can outlive the screen, so the destructor
 * withdraws what the screen lent it.
 */
#include "features/disk/DiskView.h"

#include "core/models/ByteFormatting.h"
#include "design/ActivitySpinner.h"
#include "design/BorderedButton.h"
#include "design/EmptyEngineCard.h"
#include "design/KelvoFrostPanelBackground.h"
#include "design/Layouts.h"
#include "design/LinearProgressBar.h"
#include "design/Shapes.h"
#include "design/Symbols.h"
#include "design/TextStyle.h"
#include "design/ThemeContext.h"
#include "design/ThemedLabel.h"
#include "design/WarningAlert.h"
#include "features/disk/DiskControls.h"
#include "features/disk/DiskRowList.h"
#include "features/disk/DiskTreemap.h"
#include "platform/FileReveal.h"
#include "platform/Workspace.h"
#include "state/AppState.h"

#include <QBoxLayout>
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QStackedWidget>
#include <QTimer>

namespace kelvo {

using Layouts::column;
using Layouts::row;

namespace {

QColor withInkOpacity(const KelvoThemePalette &palette, qreal opacity)
{
    return Shapes::withOpacity(palette.ink, opacity);
}

// The map area's well: a rounded rectangle of black at 4.5 % under whatever it shows.
class MapWell : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // QColor takes its alpha out of 255: 0.045 × 255 is 11.475, cut to 11.
        painter.fillPath(Shapes::continuousRoundedRect(rect(), 12), QColor(0, 0, 0, 11));
    }
};

// The sidebar header's badge: a circle of the accent at 34 % with the map symbol.
class MapBadge : public QWidget
{
public:
    explicit MapBadge(QWidget *parent = nullptr) : QWidget(parent)
    {
        setFixedSize(48, 48);
        // The palette is read at each paint, so a theme change needs no more than a repaint. The
        // overload has to be named because QWidget::update comes in several forms.
        connect(&ThemeContext::shared(), &ThemeContext::changed, this,
                qOverload<>(&QWidget::update));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Shapes::withOpacity(ThemeContext::shared().palette().accent, 0.34));
        painter.drawEllipse(rect());
        Symbols::paint(painter, rect(), QStringLiteral("map.fill"), Qt::white,
                       TextStyle::title2().pointSizeF());
    }
};

// A thin rule under the growth list.
QFrame *divider()
{
    // Made without a parent: the layout it is added to hands it to that layout's widget.
    // refreshGrowth makes a new one on each rebuild.
    auto *line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: rgba(0,0,0,0.12); border: none;"));
    return line;
}

} // namespace

// Both pages are built before the first refresh, which writes to the widgets of sidebar and pane
// without null checks. The same holds for setHover, which needs the list and the treemap together.
DiskView::DiskView(std::shared_ptr<DiskViewModel> model, AppState &state, QWidget *parent)
    : QWidget(parent), m_model(std::move(model)), m_state(state), m_refreshTimer(new QTimer(this)),
      m_pages(new QStackedWidget)
{
    setObjectName(QStringLiteral("disk-view"));
    m_refreshTimer->setSingleShot(true);
    // An interval of 0 fires on the next pass of the event loop, after the signals of the present
    // call have all been gathered.
    m_refreshTimer->setInterval(0);
    connect(m_refreshTimer, &QTimer::timeout, this, &DiskView::refresh);

    // A move in flight asks only while the screen is there to answer.
    QPointer<DiskView> self(this);
    // The model can call this after the view has been destroyed, so the lambda holds a QPointer,
    // which turns null by itself. A gone screen then answers false, which the model takes as a
    // refusal.
    m_model->setConfirm([self](const DiskViewModel::Confirmation &question) {
        return self && self->ask(question);
    });

    auto *root = column(this, 0);
    root->addWidget(m_pages);
    m_engineCard = new EmptyEngineCard(QStringLiteral("Disk uses the Kelvo engine to map storage."),
                                       m_state, Workspace::shared());
    m_engineCard->setObjectName(QStringLiteral("disk-engine-card"));
    m_pages->addWidget(m_engineCard);

    m_split = new QWidget;
    m_split->setObjectName(QStringLiteral("disk-split"));
    auto *split = new QHBoxLayout(m_split);
    split->setContentsMargins(0, 0, 0, 0);
    split->setSpacing(4);
    m_sidebar = buildSidebar();
    m_pane = buildMapPane();
    split->addWidget(m_sidebar);
    split->addWidget(m_pane, 1);
    m_pages->addWidget(m_split);

    connect(m_model.get(), &DiskViewModel::changed, this, &DiskView::scheduleRefresh);
    // An engine that has just appeared needs both: the refresh swaps the set-up card for the map,
    // and the scan fills it.
    connect(&m_state, &AppState::engineChanged, this, [this] {
        scheduleRefresh();
        scanIfNeeded();
    });
    connect(&ThemeContext::shared(), &ThemeContext::changed, this, &DiskView::scheduleRefresh);

    // Called directly rather than through the timer, so that the right page is up before the
    // widget is first shown.
    refresh();
    scanIfNeeded();
}

DiskView::~DiskView()
{
    // The screen goes: a start-up scan drops its result, the search and selection end.
    *m_gone = true;
    // With an empty function the model's confirm answers false, so a later move is refused instead
    // of reaching for this screen. showFolder comes last and emits changed while the view is still
    // connected; that merely starts the timer, which is a child of the view and goes with it
    // before it can fire.
    m_model->setConfirm({});
    m_model->showFolder();
}

int DiskView::sidebarWidth(int availableWidth)
{
    // The product is cut to a whole number and then held between the limits: a width of 1000 gives
    // 240 and so 265, 1210 gives 290, 1500 gives 360 and so 340.
    return std::min(340, std::max(265, int(availableWidth * 0.24)));
}

QString DiskView::changeText(std::optional<qint64> change)
{
    // An unknown change and a change of zero read the same. A plus sign is put before growth only;
    // a negative number is handed to fileSize as it is.
    if (!change || *change == 0) {
        return QStringLiteral("0 bytes");
    }
    return *change > 0 ? QStringLiteral("+") + ByteFormatting::fileSize(*change)
                       : ByteFormatting::fileSize(*change);
}

QColor DiskView::changeColor(std::optional<qint64> change)
{
    // Only real growth is brown; shrinking, no change and an unknown change share the green.
    if (change && *change > 0) {
        return QColor(162, 132, 94); // the system brown
    }
    return QColor::fromRgbF(0, 0.35f, 0.24f);
}

QString DiskView::capacityText(qint64 total, qint64 used, qint64 capacity, int room)
{
    const QString full = QStringLiteral("Files ") + ByteFormatting::fileSize(total) +
                         QStringLiteral(" · Used ") + ByteFormatting::fileSize(used) +
                         QStringLiteral(" / ") + ByteFormatting::fileSize(capacity);
    // Measured in the caption font, the one the capacity label is made with. If the label's font
    // changes, this has to follow, or the choice is made on the wrong width. A `room` of zero or
    // less always ends in the short text.
    const QFontMetrics metrics(TextStyle::caption());
    if (metrics.horizontalAdvance(full) <= room) {
        return full;
    }
    return ByteFormatting::fileSize(used) + QStringLiteral(" used");
}

bool DiskView::showsEngineCard() const
{
    return m_pages->currentWidget() == m_engineCard;
}

QWidget *DiskView::buildSidebar()
{
    auto *sidebar = new QWidget;
    sidebar->setObjectName(QStringLiteral("disk-sidebar"));
    auto *layout = column(sidebar, 12, 13);

    auto *header = row(10);
    header->addWidget(new MapBadge);
    auto *lines = new QVBoxLayout;
    lines->setSpacing(3);
    m_countLine = new ThemedLabel(QString(), TextStyle::headline());
    m_countLine->setObjectName(QStringLiteral("disk-count"));
    m_titleLine = new ThemedLabel(QString(), TextStyle::caption(), [](const KelvoThemePalette &p) {
        return withInkOpacity(p, 0.75);
    });
    m_titleLine->setObjectName(QStringLiteral("disk-sidebar-title"));
    lines->addStretch(1);
    lines->addWidget(m_countLine);
    lines->addWidget(m_titleLine);
    lines->addStretch(1);
    header->addLayout(lines, 1);
    layout->addLayout(header);

    auto *tabs = row(0);
    m_folderTab = new DiskModeTab(QStringLiteral("This Folder"));
    m_folderTab->setObjectName(QStringLiteral("disk-tab-folder"));
    m_largestTab = new DiskModeTab(QStringLiteral("Largest Files"));
    m_largestTab->setObjectName(QStringLiteral("disk-tab-largest"));
    // The tabs do not mark themselves active; refresh does so from the model's mode. A click that
    // the model refuses therefore leaves the old tab marked.
    connect(m_folderTab, &QAbstractButton::clicked, this, [this] { m_model->showFolder(); });
    connect(m_largestTab, &QAbstractButton::clicked, this, [this] { m_model->findFiles(); });
    tabs->addWidget(m_folderTab, 1);
    tabs->addWidget(m_largestTab, 1);
    layout->addLayout(tabs);

    // An empty holder: refreshGrowth clears and refills its layout on each refresh, so nothing
    // lasting may be put in it.
    m_section = new QWidget;
    m_section->setObjectName(QStringLiteral("disk-section"));
    m_sectionLayout = column(m_section, 4);
    layout->addWidget(m_section);

    m_list = new DiskRowList;
    m_list->setOnActivate([this](const AnalyzeEntry &entry) { m_model->activate(entry); });
    m_list->setOnReveal([](const QString &path) { FileReveal::reveal(path); });
    connect(m_list, &DiskRowList::hoverChanged, this, &DiskView::setHover);
    layout->addWidget(m_list, 1);

    auto *bar = row(8);
    m_sidebarSelect = new DiskSelectToggle;
    m_sidebarSelect->setObjectName(QStringLiteral("disk-sidebar-select"));
    connect(m_sidebarSelect, &QAbstractButton::clicked, this, &DiskView::toggleSelecting);
    m_selectedCount = new ThemedLabel(QString(), TextStyle::caption());
    m_selectedCount->setObjectName(QStringLiteral("disk-selected-count"));
    m_trash = new DiskSymbolButton(QStringLiteral("trash"),
                                   QStringLiteral("Move selected items to Trash"), true);
    m_trash->setObjectName(QStringLiteral("disk-trash"));
    connect(m_trash, &QAbstractButton::clicked, this, [this] { m_model->trashSelected(); });
    bar->addWidget(m_sidebarSelect);
    bar->addStretch(1);
    bar->addWidget(m_selectedCount);
    bar->addWidget(m_trash);
    layout->addLayout(bar);

    kelvoFrostPanel(sidebar);
    return sidebar;
}

QWidget *DiskView::buildMapPane()
{
    auto *pane = new QWidget;
    pane->setObjectName(QStringLiteral("disk-map"));
    auto *layout = column(pane, 10, 14);

    auto *header = row(10);
    m_back = new DiskIconTile(QStringLiteral("chevron.left"), QStringLiteral("Back"));
    m_back->setObjectName(QStringLiteral("disk-back"));
    // Going back is a scan of the folder one below the top of the stack. With A, B, C on the stack
    // it scans B, and the model then cuts the stack to A, B. With a single folder there is none
    // below it, and the whole disk is scanned.
    connect(m_back, &QAbstractButton::clicked, this, [this] {
        const QStringList stack = m_model->pathStack();
        scan(stack.size() >= 2 ? std::optional<QString>(stack.at(stack.size() - 2)) : std::nullopt);
    });
    m_wholeDisk =
        new DiskSymbolButton(QStringLiteral("internaldrive"), QStringLiteral("Whole Disk"), false);
    m_wholeDisk->setObjectName(QStringLiteral("disk-whole"));
    connect(m_wholeDisk, &QAbstractButton::clicked, this, [this] { scan(std::nullopt); });
    m_title = new ThemedLabel(QString(), TextStyle::headline());
    m_title->setObjectName(QStringLiteral("disk-title"));
    m_title->setMinimumWidth(40);
    // Ignored keeps the label's text out of the layout's reckoning: the title takes the width left
    // over and a long name cannot push the buttons aside. refresh then shortens the text to that
    // width.
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

    m_capacity = new QWidget;
    m_capacity->setObjectName(QStringLiteral("disk-capacity"));
    auto *capacity = new QHBoxLayout(m_capacity);
    capacity->setContentsMargins(0, 0, 0, 0);
    capacity->setSpacing(8);
    m_capacityBar = new LinearProgressBar;
    m_capacityBar->setFixedWidth(72);
    m_capacityText = new ThemedLabel(QString(), TextStyle::caption());
    m_capacityText->setObjectName(QStringLiteral("disk-capacity-text"));
    capacity->addWidget(m_capacityBar);
    capacity->addWidget(m_capacityText);

    m_paneSelect = new DiskSelectToggle;
    m_paneSelect->setObjectName(QStringLiteral("disk-pane-select"));
    connect(m_paneSelect, &QAbstractButton::clicked, this, &DiskView::toggleSelecting);
    m_refresh =
        new DiskIconTile(QStringLiteral("arrow.clockwise"), QStringLiteral("Refresh folder"));
    m_refresh->setObjectName(QStringLiteral("disk-refresh"));
    // Scans the top of the stack again, or the whole disk when the stack is empty. The model finds
    // the path already on its stack, so its depth stays the same.
    connect(m_refresh, &QAbstractButton::clicked, this, [this] {
        const QStringList stack = m_model->pathStack();
        scan(stack.isEmpty() ? std::nullopt : std::optional<QString>(stack.last()));
    });
    header->addWidget(m_back);
    header->addWidget(m_wholeDisk);
    header->addWidget(m_title, 1);
    header->addWidget(m_capacity);
    header->addWidget(m_paneSelect);
    header->addWidget(m_refresh);
    layout->addLayout(header);

    m_status = new ThemedLabel(QString(), TextStyle::caption());
    m_status->setObjectName(QStringLiteral("disk-status"));
    m_status->setWordWrap(true);
    m_status->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_status);

    auto *well = new MapWell;
    well->setObjectName(QStringLiteral("disk-well"));
    auto *wellLayout = column(well, 0);
    m_mapPages = new QStackedWidget;
    wellLayout->addWidget(m_mapPages);

    m_progressPage = new QWidget;
    m_progressPage->setObjectName(QStringLiteral("disk-progress-page"));
    auto *progress = column(m_progressPage, 14);
    progress->addStretch(1);
    auto *spinnerRow = row(8);
    spinnerRow->addStretch(1);
    spinnerRow->addWidget(new ActivitySpinner);
    m_progressText = new ThemedLabel(QString(), TextStyle::body());
    m_progressText->setObjectName(QStringLiteral("disk-progress"));
    spinnerRow->addWidget(m_progressText);
    spinnerRow->addStretch(1);
    progress->addLayout(spinnerRow);
    m_cancel = new BorderedButton(QStringLiteral("Cancel"));
    m_cancel->setObjectName(QStringLiteral("disk-cancel"));
    // showFolder is what ends a search: it cancels the work and returns to the folder's rows. It
    // does not stop an analysis, which is why refresh shows this button only during a search.
    connect(m_cancel, &QAbstractButton::clicked, this, [this] { m_model->showFolder(); });
    progress->addWidget(m_cancel, 0, Qt::AlignHCenter);
    progress->addStretch(1);
    m_mapPages->addWidget(m_progressPage);

    m_treemap = new DiskTreemap;
    // Tiles and list rows lead to the same model call, so a tap selects, opens or reveals by the
    // same rules in either place.
    m_treemap->setOnTap([this](const AnalyzeEntry &entry) { m_model->activate(entry); });
    connect(m_treemap, &DiskTreemap::hoverChanged, this, &DiskView::setHover);
    m_mapPages->addWidget(m_treemap);

    m_empty = new ThemedLabel(QStringLiteral("No readable items here"), TextStyle::body(),
                              &ThemedLabel::secondaryInk);
    m_empty->setObjectName(QStringLiteral("disk-empty"));
    m_empty->setAlignment(Qt::AlignCenter);
    m_mapPages->addWidget(m_empty);
    layout->addWidget(well, 1);

    kelvoFrostPanel(pane);
    return pane;
}

void DiskView::setHover(const std::optional<QString> &path)
{
    // m_hover is set before the two widgets are told, so a hoverChanged that came back with the
    // same path would end here instead of going round again.
    if (path == m_hover) {
        return;
    }
    m_hover = path;
    m_list->setHover(path);
    m_treemap->setHover(path);
}

void DiskView::scheduleRefresh()
{
    // A timer already waiting is left alone, so ten signals in one pass of the event loop still
    // cost one refresh.
    if (!m_refreshTimer->isActive()) {
        m_refreshTimer->start();
    }
}

void DiskView::refreshNow()
{
    // The waiting refresh is dropped first, as this one already covers it.
    m_refreshTimer->stop();
    refresh();
}

// Sets every part of the screen from the model's present state, whatever has changed, so it may be
// called at any time and any number of times.
void DiskView::refresh()
{
    // Without the engine the widgets of the other page keep their old contents; they are brought
    // up to date by the refresh that finds the engine again.
    if (!m_state.moleAvailable()) {
        m_pages->setCurrentWidget(m_engineCard);
        return;
    }
    m_pages->setCurrentWidget(m_split);
    const DiskViewModel &vm = *m_model;
    const QList<AnalyzeEntry> &rows = vm.rows();
    const bool busy = vm.busy();

    // Sidebar.
    m_sidebar->setFixedWidth(sidebarWidth(width()));
    // Adds up the rows on show, so in the largest-files mode the line counts those files, while
    // vm.total() keeps to the folder's entries. The sum stops at the limit instead of wrapping.
    qint64 sum = 0;
    for (const AnalyzeEntry &entry : rows) {
        sum = ByteFormatting::saturatingAdd(sum, entry.size);
    }
    m_countLine->setText(QString::number(rows.size()) + QStringLiteral(" items · ") +
                         ByteFormatting::fileSize(sum));
    m_titleLine->setText(vm.title());
    m_folderTab->setActive(!vm.largest());
    m_largestTab->setActive(vm.largest());
    const QString folder =
        vm.pathStack().isEmpty() ? QStringLiteral("overview") : vm.pathStack().last();
    m_list->setRows(rows);
    // The list jumps to the top only when another folder is shown. A rescan of the same folder, a
    // selection or a theme change also pass through here and must leave the scroll position alone.
    if (folder != m_shownFolder) {
        m_shownFolder = folder;
        m_list->scrollToTop();
    }
    m_list->showSelection(vm.selecting(), vm.selected());
    refreshGrowth();
    for (DiskSelectToggle *select : {m_sidebarSelect, m_paneSelect}) {
        select->setSelecting(vm.selecting());
        // With nothing listed there is nothing to select, and a busy model ignores picks.
        select->setEnabled(!busy && !rows.isEmpty());
    }
    m_selectedCount->setVisible(vm.selecting());
    m_selectedCount->setText(QString::number(vm.selected().size()) + QStringLiteral(" selected"));
    m_trash->setEnabled(!busy && !vm.selected().isEmpty());
    // The casts give the four pointers one common type, which the braced list needs. Disabling
    // m_section also disables the growth rows inside it.
    for (QWidget *control :
         {static_cast<QWidget *>(m_folderTab), static_cast<QWidget *>(m_largestTab),
          static_cast<QWidget *>(m_list), m_section}) {
        control->setEnabled(!busy);
    }

    // Map pane.
    m_back->setEnabled(!busy && !vm.pathStack().isEmpty());
    m_wholeDisk->setVisible(!vm.pathStack().isEmpty());
    m_wholeDisk->setEnabled(!busy);
    m_refresh->setEnabled(!busy);
    // Shortened to the label's present width, which is one reason why a resize has to bring a
    // refresh. The floor of 40 matches the label's minimum width.
    m_title->setText(m_title->fontMetrics().elidedText(
        vm.largest() ? QStringLiteral("Largest Files") : vm.title(), Qt::ElideMiddle,
        std::max(40, m_title->width())));
    m_capacity->setVisible(vm.capacity() >= 1);
    // Besides hiding an unknown capacity, this keeps the division below from a zero.
    if (vm.capacity() >= 1) {
        m_capacityBar->setValue(double(vm.used()) / double(vm.capacity()));
        // What is left of the header once its other controls have their room.
        const int others = m_back->width() + m_wholeDisk->sizeHint().width() +
                           m_paneSelect->sizeHint().width() + m_refresh->width() + 72 + 8 + 6 * 10 +
                           28 + 120;
        m_capacityText->setText(
            capacityText(vm.total(), vm.used(), vm.capacity(), m_pane->width() - others));
    }
    m_status->setVisible(!vm.status().isEmpty());
    m_status->setText(vm.status());

    // A scan can be started while a search still runs, so both may be true at once. The search
    // then decides the wording and keeps its Cancel button until the finished scan ends it.
    if (busy || vm.searching()) {
        m_mapPages->setCurrentWidget(m_progressPage);
        m_progressText->setText(vm.searching() ? QStringLiteral("Finding largest files…")
                                               : QStringLiteral("Mapping disk…"));
        m_cancel->setVisible(vm.searching());
    } else if (!rows.isEmpty()) {
        m_mapPages->setCurrentWidget(m_treemap);
    } else {
        m_mapPages->setCurrentWidget(m_empty);
    }
    // Set even while another page is in front, so the treemap never comes up with the tiles or
    // selection of an earlier state.
    m_treemap->setEntries(rows);
    m_treemap->setSelected(vm.selected());
}

void DiskView::refreshGrowth()
{
    // takeAt hands the item over, so it must be deleted here. Spacers are items without a widget,
    // hence the check.
    while (QLayoutItem *item = m_sectionLayout->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            // Out of the screen at once; deleted once any click on it has returned.
            widget->hide();
            widget->setParent(nullptr);
            widget->deleteLater();
        }
        delete item;
    }
    const DiskViewModel &vm = *m_model;
    // In the largest-files mode the note stands in for the growth list, as the changes belong to
    // the folder's entries.
    if (vm.largest()) {
        auto *note =
            new ThemedLabel(QStringLiteral("Up to 50 readable files, excluding package contents"),
                            TextStyle::caption(), &ThemedLabel::secondaryInk);
        note->setObjectName(QStringLiteral("disk-largest-note"));
        note->setWordWrap(true);
        m_sectionLayout->addWidget(note);
        m_section->setVisible(true);
        return;
    }
    const QList<AnalyzeEntry> changes = vm.topChanges();
    m_section->setVisible(!changes.isEmpty());
    if (changes.isEmpty()) {
        return;
    }
    auto *title =
        new ThemedLabel(QStringLiteral("Growth since last scan"), TextStyle::caption(QFont::Bold));
    title->setObjectName(QStringLiteral("disk-growth-title"));
    m_sectionLayout->addWidget(title);
    for (const AnalyzeEntry &entry : changes) {
        // Asks contains first, since value() gives 0 for a missing path and would pass an unknown
        // change off as none.
        const std::optional<qint64> change = vm.changes().contains(entry.path)
                                                 ? std::optional(vm.changes().value(entry.path))
                                                 : std::nullopt;
        auto *line = new DiskGrowthRow(entry.name, changeText(change), changeColor(change));
        line->setObjectName(QStringLiteral("disk-growth-row"));
        line->setToolTip(QString());
        // The entry is captured by copy: `changes` is gone when this function returns, long before
        // a click.
        connect(line, &QAbstractButton::clicked, this, [this, entry] { m_model->activate(entry); });
        m_sectionLayout->addWidget(line);
    }
    m_sectionLayout->addSpacing(6);
    m_sectionLayout->addWidget(divider());
    m_sectionLayout->addSpacing(6);
}

void DiskView::scanIfNeeded()
{
    // A scan already under way (this one's or another's) is left to finish: dropping it for
    // a new one that the busy model refuses would leave the screen empty.
    if (!m_state.moleAvailable() || !m_model->entries().isEmpty() || m_model->busy()) {
        return;
    }
    *m_gone = true;
    m_gone = std::make_shared<bool>(false);
    m_model->scan(std::nullopt, m_gone);
}

// For scans the user asked for. No flag is passed, so the result reaches the model even if the
// screen closes meanwhile.
void DiskView::scan(const std::optional<QString> &path)
{
    m_model->scan(path);
}

void DiskView::toggleSelecting()
{
    // Serves both toggles, in the sidebar and above the map. The model empties the selection on
    // either turn.
    m_model->setSelecting(!m_model->selecting());
}

bool DiskView::ask(const DiskViewModel::Confirmation &question)
{
    // A function given through setConfirm answers in place of the alert; otherwise the alert is
    // asked over this view's window.
    if (m_confirm) {
        return m_confirm(question);
    }
    return WarningAlert::ask(question.message, question.informativeText, question.buttons,
                             window());
}

void DiskView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The sidebar's width, the shortened title and the choice of capacity text are all worked out
    // from the present size, so they have to be set again.
    scheduleRefresh();
}

} // namespace kelvo
