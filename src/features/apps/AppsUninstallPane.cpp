/*
 * Shows the apps to pick from, a preview of what removing the picked ones would touch, and the
 * removal options. The constructor builds three panels once; refresh() then fills them from the
 * view model and is the place where state enters the pane. The list and the preview sit in a
 * region without a layout, so placeRegion() sets their geometry from the region's size and the
 * selection, on a resize and on a refresh. Clicks go to the screen or its model, and their effect
 * is seen at the next refresh().
 */
#include "features/apps/AppsUninstallPane.h"

#include "core/cli/EngineDisplay.h"
#include "core/models/ByteFormatting.h"
#include "core/models/TextLines.h"
#include "design/ActivitySpinner.h"
#include "design/BorderedButton.h"
#include "design/Fonts.h"
#include "design/KelvoFrostPanelBackground.h"
#include "design/Layouts.h"
#include "design/PlainToolTip.h"
#include "design/ScreenScroll.h"
#include "design/Shapes.h"
#include "design/Symbols.h"
#include "design/TextStyle.h"
#include "design/ThemeContext.h"
#include "design/ThemedLabel.h"
#include "features/apps/AppsAppList.h"
#include "features/apps/AppsView.h"
#include "features/sweep/SweepControls.h"

#include <QBoxLayout>
#include <QFrame>
#include <QGridLayout>
#include <QPainter>
#include <QScrollArea>

#include <algorithm>
#include <cmath>

namespace kelvo {

using Layouts::column;
using Shapes::withOpacity;

namespace {

// One Deselect entry: the app's name, then "xmark.circle" at the far end; the whole row
// takes the click.
class DeselectRow : public QAbstractButton
{
public:
    // The button's text is the single-line form, which painting elides to the width, while the
    // tool tip is built from the name as given, so a cut name can still be read there.
    explicit DeselectRow(const QString &name, QWidget *parent = nullptr) : QAbstractButton(parent)
    {
        setText(TextLines::singleLine(name));
        setAccessibleName(QStringLiteral("Deselect ") + text());
        setToolTip(plainToolTip(QStringLiteral("Deselect ") + name));
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // The colours are read from the palette while painting, so a repaint is enough to follow a
        // theme change.
        connect(&ThemeContext::shared(), &ThemeContext::changed, this,
                qOverload<>(&QWidget::update));
    }
    QSize sizeHint() const override
    {
        return {80, int(QFontMetricsF(TextStyle::body()).height()) + 4};
    }
    // The small minimum lets the row shrink with the preview panel; the name is elided instead of
    // holding the panel wide.
    QSize minimumSizeHint() const override { return {40, sizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Disabled wins over pressed, so a row that is switched off while held down is drawn at
        // 0.45, not 0.7.
        if (!isEnabled()) {
            p.setOpacity(0.45);
        } else if (isDown()) {
            p.setOpacity(0.7);
        }
        const QColor ink = ThemeContext::shared().palette().ink;
        const QFont font = TextStyle::body();
        const QFontMetricsF fm(font);
        const qreal symbol = 16;
        p.setFont(font);
        p.setPen(ink);
        // The name gets what the 16 point symbol and an 8 point gap leave: 176 of a 200 point row.
        // Below 24 points the room stops at 0 instead of turning negative.
        const qreal room = std::max<qreal>(0, width() - symbol - 8);
        p.drawText(QRectF(0, 0, room, height()),
                   Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   fm.elidedText(text(), Qt::ElideRight, room));
        Symbols::paint(p, QRectF(width() - symbol, 0, symbol, height()),
                       QStringLiteral("xmark.circle"), ink, 12);
    }
};

// The frame shape is turned off, so the fixed height and the style sheet's background make up the
// whole line.
QFrame *divider()
{
    auto *line = new QFrame;
    line->setFrameShape(QFrame::NoFrame);
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: rgba(0,0,0,0.12); border: none;"));
    return line;
}

// A selectable, wrapped label of outside text.
QLabel *selectableText(const QFont &font, const QString &name)
{
    auto *label = new ThemedLabel(QString(), font);
    label->setObjectName(name);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // A long path may have no place to wrap and would widen the scrolled column past the viewport,
    // where the horizontal scroll bar is off. Ignoring the width hint keeps the label at the
    // column's width.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    return label;
}

// The list region: places the app list and, while there is a selection, the preview beside it.
class Region : public QWidget
{
public:
    using QWidget::QWidget;
    // Stands in for a layout: it runs on every resize of the region, and is empty until the pane's
    // constructor assigns it.
    std::function<void()> place;

protected:
    void resizeEvent(QResizeEvent *) override
    {
        if (place) {
            place();
        }
    }
};

} // namespace

// placeRegion() uses both panels without a null test, so they have to exist before the first
// resize event. Qt holds resize events back while a widget is hidden, so none reaches the region
// during construction.
AppsUninstallPane::AppsUninstallPane(AppsView &view, QWidget *parent)
    : QWidget(parent), m_view(view), m_region(new Region)
{
    setObjectName(QStringLiteral("apps-uninstall-pane"));
    auto *layout = column(this, 10);
    m_region->setObjectName(QStringLiteral("apps-list-region"));
    static_cast<Region *>(m_region)->place = [this] { placeRegion(); };
    layout->addWidget(m_region, 1);
    m_listPanel = buildListPanel();
    // The region has no layout to adopt its children, so the parent is set by hand for both
    // panels; that also gives the region ownership of them.
    m_listPanel->setParent(m_region);
    m_preview = buildPreview();
    m_preview->setParent(m_region);
    kelvoFrostPanel(m_listPanel);
    kelvoFrostPanel(m_preview);
    m_footer = buildFooter();
    layout->addWidget(m_footer);
    kelvoFrostPanel(m_footer);
}

QWidget *AppsUninstallPane::buildListPanel()
{
    auto *panel = new QWidget;
    panel->setObjectName(QStringLiteral("apps-list-panel"));
    auto *grid = new QGridLayout(panel);
    grid->setContentsMargins(9, 5, 9, 5);
    m_list = new AppsAppList;
    connect(m_list, &AppsAppList::rowClicked, this,
            [this](const QString &key) { m_view.toggleRow(key); });
    connect(m_list, &AppsAppList::hoverChanged, this,
            [this](const std::optional<QString> &key) { m_view.setHovered(key); });
    grid->addWidget(m_list, 0, 0);
    m_empty = new ThemedLabel(QString(), TextStyle::body(),
                              [](const KelvoThemePalette &p) { return withOpacity(p.ink, 0.8); });
    m_empty->setObjectName(QStringLiteral("apps-list-empty"));
    m_empty->setAlignment(Qt::AlignCenter);
    // The text shares the grid cell of the list and lies over it, so mouse events have to pass
    // through to the list beneath.
    m_empty->setAttribute(Qt::WA_TransparentForMouseEvents);
    grid->addWidget(m_empty, 0, 0, Qt::AlignCenter);
    return panel;
}

QWidget *AppsUninstallPane::buildPreview()
{
    auto *panel = new QWidget;
    panel->setObjectName(QStringLiteral("apps-preview"));
    auto *layout = column(panel, 10, 15);

    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    auto *title = new ThemedLabel(QStringLiteral("Preview"), TextStyle::headline());
    title->setObjectName(QStringLiteral("apps-preview-title"));
    header->addWidget(title);
    header->addStretch(1);
    m_clear = new BorderedButton(QStringLiteral("Clear"));
    m_clear->setObjectName(QStringLiteral("apps-preview-clear"));
    connect(m_clear, &QAbstractButton::clicked, this, [this] { m_view.clearSelection(); });
    header->addWidget(m_clear);
    layout->addLayout(header);

    m_totals = new ThemedLabel(QString(), TextStyle::caption(QFont::Bold));
    m_totals->setObjectName(QStringLiteral("apps-preview-totals"));
    layout->addWidget(m_totals);
    m_hint = new ThemedLabel(QString(), TextStyle::caption());
    m_hint->setObjectName(QStringLiteral("apps-preview-hint"));
    m_hint->setWordWrap(true);
    layout->addWidget(m_hint);
    layout->addWidget(divider());

    m_scroll = new QScrollArea;
    m_scroll->setObjectName(QStringLiteral("apps-preview-scroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The scrolled column takes the viewport's width, which is what the wrapped labels break their
    // lines against.
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    m_scroll->viewport()->setAutoFillBackground(false);
    useSlimScrollBar(m_scroll);
    m_entries = new QWidget;
    m_entries->setObjectName(QStringLiteral("apps-preview-entries"));
    auto *entries = column(m_entries, 10);

    auto *deselect = new QWidget;
    deselect->setObjectName(QStringLiteral("apps-preview-deselect"));
    m_deselectLayout = column(deselect, 10);
    entries->addWidget(deselect);

    m_preparing = new QWidget;
    m_preparing->setObjectName(QStringLiteral("apps-preview-preparing"));
    auto *preparing = new QHBoxLayout(m_preparing);
    preparing->setContentsMargins(0, 0, 0, 0);
    preparing->setSpacing(7);
    preparing->addWidget(new ActivitySpinner);
    preparing->addWidget(new ThemedLabel(QStringLiteral("Preparing preview…"), TextStyle::body()));
    preparing->addStretch(1);
    entries->addWidget(m_preparing);

    // selectableText() creates a ThemedLabel and returns it as a QLabel, which makes this downcast
    // valid. If the helper ever creates another type, the cast has to go.
    m_error = static_cast<ThemedLabel *>(
        selectableText(TextStyle::callout(QFont::Bold), QStringLiteral("apps-preview-error")));
    // Takes back the text selection that the helper turned on; the dry run and the paths keep it.
    m_error->setTextInteractionFlags(Qt::NoTextInteraction);
    entries->addWidget(m_error);
    m_dryRun = selectableText(Fonts::monospaced(11), QStringLiteral("apps-preview-dry-run"));
    entries->addWidget(m_dryRun);

    m_related = new SweepDisclosure(QStringLiteral("Related paths"));
    m_related->setObjectName(QStringLiteral("apps-preview-related"));
    // isHidden() asks for the group's own flag. isVisible() would also be false while a parent is
    // hidden, and the paths would then stay hidden after a toggle. The label is created further
    // down, which is fine because the handler runs on a later toggle.
    connect(m_related, &QAbstractButton::toggled, this,
            [this](bool open) { m_relatedPaths->setVisible(open && !m_related->isHidden()); });
    entries->addWidget(m_related);
    m_relatedPaths = selectableText(TextStyle::caption(), QStringLiteral("apps-preview-paths"));
    entries->addWidget(m_relatedPaths);
    // Takes up the spare height, so a short preview stays at the top of the viewport.
    entries->addStretch(1);
    m_scroll->setWidget(m_entries);
    m_entries->setAutoFillBackground(false); // the scroll area turned it on
    layout->addWidget(m_scroll, 1);
    return panel;
}

QWidget *AppsUninstallPane::buildFooter()
{
    auto *footer = new QWidget;
    footer->setObjectName(QStringLiteral("apps-footer"));
    footer->setMinimumHeight(48);
    auto *row = new QHBoxLayout(footer);
    row->setContentsMargins(15, 8, 15, 8);
    row->setSpacing(14);
    m_permanent = new SweepCheckbox(QStringLiteral("Permanent"));
    m_permanent->setObjectName(QStringLiteral("apps-permanent"));
    m_withData = new SweepCheckbox(QStringLiteral("Personal data"));
    m_withData->setObjectName(QStringLiteral("apps-personal-data"));
    // The screen's change handler runs the preview step for every option change.
    connect(m_permanent, &QAbstractButton::clicked, this,
            [this](bool on) { m_view.model()->setPermanent(on); });
    // Both boxes listen to clicked and not to toggled. refresh() sets them with setChecked(),
    // which emits toggled alone, so showing the model's state does not write it back to the model.
    connect(m_withData, &QAbstractButton::clicked, this,
            [this](bool on) { m_view.model()->setWithPersonalData(on); });
    row->addWidget(m_permanent);
    row->addWidget(m_withData);
    m_caption = new ThemedLabel(QString(), TextStyle::caption());
    m_caption->setObjectName(QStringLiteral("apps-mode-caption"));
    m_caption->setWordWrap(true);
    // Caps the caption at two lines, measured in bold because refresh() switches to bold for
    // permanent removal. With a line spacing of 14.2 this gives 29 + 1 = 30.
    m_caption->setMaximumHeight(
        int(std::ceil(QFontMetricsF(TextStyle::caption(QFont::Bold)).lineSpacing() * 2)) + 1);
    m_caption->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(m_caption, 1);
    m_refreshPreview = new BorderedButton(QStringLiteral("Refresh preview"));
    m_refreshPreview->setObjectName(QStringLiteral("apps-refresh-preview"));
    // Runs the model's selection step again with the selection unchanged, which is how a preview
    // is asked for by hand.
    connect(m_refreshPreview, &QAbstractButton::clicked, this,
            [this] { m_view.model()->selectionChanged(); });
    m_remove = new BorderedButton(QStringLiteral("Uninstall"));
    m_remove->setObjectName(QStringLiteral("apps-remove"));
    connect(m_remove, &QAbstractButton::clicked, this, [this] { m_view.startRemoval(); });
    row->addWidget(m_refreshPreview);
    row->addWidget(m_remove);
    return footer;
}

// The region's own callback may place the panels for the same resize as well. Repeating it does no
// harm, since placeRegion() works from the current size and selection alone.
void AppsUninstallPane::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeRegion();
}

void AppsUninstallPane::placeRegion()
{
    const int width = m_region->width();
    const int height = m_region->height();
    const bool selecting = !m_view.model()->selected().isEmpty();
    m_preview->setVisible(selecting);
    // Without a selection the list is centred and capped: a region 1400 wide gives a list of 1050
    // at x = 175, and one 900 wide is filled from x = 0.
    if (!selecting) {
        const int listWidth = std::min(width, kListCap);
        m_listPanel->setGeometry((width - listWidth) / 2, 0, listWidth, height);
        return;
    }
    const int previewWidth = AppsView::previewWidth(width);
    // If the region is 1000 wide and the preview takes 400, the list gets 588 and the preview
    // starts at x = 600. In a very narrow region the list shrinks to 0 and never gets a negative
    // width.
    const int listWidth = std::max(0, width - kGap - previewWidth);
    m_listPanel->setGeometry(0, 0, listWidth, height);
    m_preview->setGeometry(listWidth + kGap, 0, previewWidth, height);
}

void AppsUninstallPane::refresh()
{
    const AppsViewModel &vm = *m_view.model();
    const bool loading = vm.isLoading();
    const QList<SoftwareApp> shown = m_view.visible();
    m_list->setApps(shown);
    m_list->setSelected(vm.selected());
    m_list->setHover(m_view.hovered());
    m_listPanel->setEnabled(!loading);
    // An empty list during loading does not yet mean that there are no apps, so the text waits for
    // the load to end.
    m_empty->setVisible(shown.isEmpty() && !loading);
    m_empty->setText(m_view.query().isEmpty() ? QStringLiteral("No apps found")
                                              : QStringLiteral("No matches"));
    // A changed selection shows or hides the preview without any resize event, so the region has
    // to be placed here too.
    placeRegion();
    refreshPreview();

    // Footer.
    m_footer->setEnabled(!loading);
    m_permanent->setChecked(vm.permanent());
    m_withData->setChecked(vm.withPersonalData());
    m_caption->setText(AppsView::modeCaption(vm.permanent(), vm.withPersonalData()));
    m_caption->setFont(TextStyle::caption(vm.permanent() ? QFont::Bold : QFont::Normal));
    // Needs a selection to preview and no preview already running.
    m_refreshPreview->setEnabled(!vm.selected().isEmpty() && !vm.previewBusy());
    m_remove->setTitle(vm.permanent() ? QStringLiteral("Delete permanently")
                                      : QStringLiteral("Uninstall"));
    // The model decides whether removal is possible, and its hint, also shown in the preview,
    // serves as the button's tool tip.
    m_remove->setEnabled(vm.canUninstall());
    m_remove->setToolTip(plainToolTip(vm.actionHint()));
}

// With nothing selected the panel is hidden by placeRegion(), so its old content is left alone.
// m_shownKeys then still matches the rows in it, and the next selection is compared correctly.
void AppsUninstallPane::refreshPreview()
{
    const AppsViewModel &vm = *m_view.model();
    if (vm.selected().isEmpty()) {
        return;
    }
    const bool loading = vm.isLoading();
    const QList<SoftwareApp> chosen = vm.selectedApps();
    m_clear->setEnabled(!loading);
    m_totals->setText(QString::number(vm.selected().size()) + QStringLiteral(" selected · ") +
                      ByteFormatting::fileSize(AppsView::totalBytes(chosen)));
    m_hint->setText(vm.actionHint());

    // Holds the key and the name of each chosen app in order. The Deselect rows are rebuilt only
    // when this list changes, so a refresh for another reason does not replace a button under the
    // pointer; a new name under the same key does rebuild them.
    QStringList keys;
    for (const SoftwareApp &app : chosen) {
        keys << AppsViewModel::key(app) + QLatin1Char('\n') + app.name;
    }
    if (keys != m_shownKeys) {
        m_shownKeys = keys;
        // takeAt() gives up the layout item but not the widget it refers to, so the two are
        // disposed of separately.
        while (QLayoutItem *item = m_deselectLayout->takeAt(0)) {
            if (QWidget *widget = item->widget()) {
                // Out of the panel at once; deleted once its click has returned.
                widget->hide();
                widget->setParent(nullptr);
                widget->deleteLater();
            }
            delete item;
        }
        for (const SoftwareApp &app : chosen) {
            auto *entry = new DeselectRow(app.name);
            entry->setObjectName(QStringLiteral("apps-deselect"));
            // Captured by value below, because the row outlives this loop and the local list of
            // apps.
            const QString key = AppsViewModel::key(app);
            connect(entry, &QAbstractButton::clicked, this, [this, key] { m_view.deselect(key); });
            m_deselectLayout->addWidget(entry);
        }
    }
    // Done on every refresh, since rows that were kept have to follow the loading state as well.
    for (int i = 0; i < m_deselectLayout->count(); ++i) {
        if (QWidget *entry = m_deselectLayout->itemAt(i)->widget()) {
            entry->setEnabled(!loading);
        }
    }
    m_deselectLayout->parentWidget()->setVisible(!chosen.isEmpty());

    m_preparing->setVisible(vm.previewBusy());
    m_error->setVisible(!vm.previewError().isEmpty());
    m_error->setText(vm.previewError());
    const QString dryRun =
        vm.dryRunText().isEmpty() ? QString() : EngineDisplay::message(vm.dryRunText());
    m_dryRun->setVisible(!dryRun.isEmpty());
    if (m_dryRun->text() != dryRun) {
        m_dryRun->setText(dryRun);
    }

    QStringList paths = vm.leftovers();
    // std::unique drops only neighbouring duplicates, so the paths are sorted first: b, a, b
    // becomes a, b, b and then a, b.
    std::sort(paths.begin(), paths.end());
    paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
    if (paths.isEmpty()) {
        m_related->setChecked(false); // the next preview's group starts closed again
    }
    m_related->setVisible(!paths.isEmpty());
    const QString pathText = paths.join(QLatin1Char('\n'));
    if (m_relatedPaths->text() != pathText) {
        m_relatedPaths->setText(pathText);
    }
    // The toggled handler covers clicks on the group; this line covers a refresh in which paths
    // arrive or vanish while its open state stays the same.
    m_relatedPaths->setVisible(!paths.isEmpty() && m_related->isChecked());
}

} // namespace kelvo
