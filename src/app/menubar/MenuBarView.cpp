/*
 * Builds the menu-bar panel and keeps it current. The constructor stacks backdrop, tint, scrolling
 * dashboard and border, and the build functions fill the dashboard with widgets whose pointers
 * stay in members. Data flows one way: a change signal from the sampler, release checker, log,
 * keep-awake observer, app state or theme ends in refresh(), which reads the sources again and
 * pushes the results into those widgets. Size takes its own path through applyLayout() on each
 * resize; fitChips() is called from both, as it needs texts and width. The first show opens the
 * render gate and starts the sampler.
 */
#include "app/menubar/MenuBarView.h"

#include "app/AppearancePalette.h"
#include "app/KelvoWindowFocus.h"
#include "app/menubar/MenuBarReadings.h"
#include "app/menubar/MetricCard.h"
#include "app/menubar/PanelChip.h"
#include "app/menubar/PanelCounter.h"
#include "app/menubar/PanelGlass.h"
#include "app/menubar/PanelIconButton.h"
#include "app/menubar/PanelProcessList.h"
#include "app/menubar/PanelSymbol.h"
#include "app/menubar/PanelTextButton.h"
#include "app/menubar/PanelUpdateBanner.h"
#include "core/models/HistoryGraphInput.h"
#include "core/safety/OperationLogStore.h"
#include "core/services/KelvoReleases.h"
#include "core/services/KelvoRenderGate.h"
#include "core/services/LiveHostMetrics.h"
#include "core/services/ScreenKeepAlive.h"
#include "design/AtmosphereBackground.h"
#include "design/LayerCacheEffect.h"
#include "design/ClampedLabel.h"
#include "design/Fonts.h"
#include "design/KelvoMenuStyle.h"
#include "design/PlainToolTip.h"
#include "design/ScreenScroll.h"
#include "design/Shapes.h"
#include "design/ShrinkingLabel.h"
#include "design/Symbols.h"
#include "design/TextStyle.h"
#include "design/ThemeContext.h"
#include "platform/Workspace.h"
#include "state/AppState.h"

#include <QActionGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace kelvo {

namespace {

// A layer without input that paints over or under the panel's content.
class PaintLayer : public QWidget
{
public:
    using Paint = std::function<void(QPainter &, const QRectF &)>;
    // The callback runs at every repaint and looks up its colours there, so a theme change needs
    // nothing more than update().
    PaintLayer(Paint paint, QWidget *parent) : QWidget(parent), m_paint(std::move(paint))
    {
        // The layer covers its whole rectangle; without this it would take the clicks and hovers
        // meant for the widgets it overlaps.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        connect(&ThemeContext::shared(), &ThemeContext::changed, this,
                qOverload<>(&QWidget::update));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The callback gets the full widget rectangle, not the exposed part; the painter's clip
        // limits what is really drawn.
        m_paint(p, QRectF(rect()));
    }

private:
    Paint m_paint;
};

// Corner radius of the panel's frame in points; PanelBorder derives both its path and its corner
// strips from it.
constexpr qreal kFrameRadius = 16;
// Opacity of the frost tint laid over the backdrop.
constexpr qreal kBackdropTint = 0.32;

// Qt's raster engine hands a fill of more than about a hundred spans (rows, here) to its
// thread pool; for a plain colour that costs more than it saves. Bands of 64 rows stay on
// this thread and leave the same pixels.
void fillInBands(QPainter &p, const QRectF &r, const QColor &color)
{
    constexpr qreal kBand = 64;
    // Rows are device pixels while the painter counts points: at ratio 2 a band is 32 points,
    // which is 64 rows. The floor of 1 keeps a ratio below one from making the bands larger than
    // 64 points.
    const qreal band = kBand / std::max<qreal>(1, Shapes::pixelRatio(p));
    // The last band is cut to what remains. A height of 100 points at ratio 2 gives bands of 32,
    // 32, 32 and 4; an empty rectangle draws nothing.
    for (qreal top = r.top(); top < r.bottom(); top += band)
        p.fillRect(QRectF(r.left(), top, r.width(), std::min(band, r.bottom() - top)), color);
}

// The panel's 1-point frost-edge border. Drawn once per size, colour and pixel ratio; a
// redraw copies only the strips along the edges that hold it.
class PanelBorder : public QWidget
{
public:
    // Lies over the whole dashboard, so it must let the mouse through. A theme change only asks
    // for a repaint; paintEvent() finds out by itself whether the cached picture still fits.
    explicit PanelBorder(QWidget *parent) : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        connect(&ThemeContext::shared(), &ThemeContext::changed, this,
                qOverload<>(&QWidget::update));
    }

    // Insetting by half a point keeps the 1-point pen wholly inside `r`, since a stroke is centred
    // on its path. The radius shrinks by the same half, so the outer edge of the line still turns
    // at kFrameRadius.
    static void paint(QPainter &p, const QRectF &r, const QColor &edge)
    {
        p.setRenderHint(QPainter::Antialiasing);
        const QPainterPath path =
            Shapes::continuousRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), kFrameRadius - 0.5);
        p.strokePath(path, QPen(edge, 1));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const QColor edge = ThemeContext::shared().palette().frostEdge;
        QPainter p(this);
        const qreal dpr = Shapes::pixelRatio(p);
        // Cache size in device pixels. A widget without area has no border to draw, and a painter
        // cannot be opened on the null pixmap it would give.
        const QSize pixels = (QSizeF(size()) * dpr).toSize();
        if (pixels.isEmpty())
            return;
        // Size, pixel ratio and colour are the whole key of the cache. A move to a screen with
        // another ratio or a theme with another edge colour therefore rebuilds it at the next
        // paint, while a repaint for other reasons reuses it.
        if (m_cache.size() != pixels || m_cache.devicePixelRatio() != dpr ||
            m_cachedEdge != edge.rgba()) {
            m_cache = QPixmap(pixels);
            // Set before the painter is opened, so that paint() can work in points and still fill
            // every device pixel.
            m_cache.setDevicePixelRatio(dpr);
            // A new pixmap starts with undefined content, and the stroke covers only a thin line
            // of it.
            m_cache.fill(Qt::transparent);
            QPainter cache(&m_cache);
            paint(cache, QRectF(rect()), edge);
            m_cachedEdge = edge.rgba();
        }
        // The corners reach 1.53 radii along each side; between them the edge is one point
        // wide. Strips of two radii and of two points cover both with room to spare.
        const int w = pixels.width(), h = pixels.height();
        // In device pixels: at ratio 2 this is 64 rows at the top and 64 at the bottom. In a low
        // widget the cap at half the height, rounded up, lets the two strips together reach every
        // row without running past the widget.
        const int corner = std::min(int(std::ceil(2 * kFrameRadius * dpr)), (h + 1) / 2);
        // The same in the other direction: 4 columns at ratio 2, capped at half the width rounded
        // up.
        const int side = std::min(int(std::ceil(2 * dpr)), (w + 1) / 2);
        const QRect strips[] = {
            {0, 0, w, corner},
            {0, h - corner, w, corner},
            {0, corner, side, h - 2 * corner},
            {w - side, corner, side, h - 2 * corner},
        };
        for (const QRect &strip : strips) {
            // When the corner strips already take the full height, the side strips come out with
            // zero or negative height and are skipped here. Source rectangles are in pixmap pixels
            // and targets in points, hence the division by the ratio.
            if (!strip.isEmpty())
                p.drawPixmap(QRectF(QPointF(strip.topLeft()) / dpr, QSizeF(strip.size()) / dpr),
                             m_cache, QRectF(strip));
        }
    }

private:
    QPixmap m_cache;
    // The starting value needs no special meaning: the first paint rebuilds anyway, because a null
    // pixmap cannot match a size that is not empty.
    QRgb m_cachedEdge = 0;
};

// MenuBarView::green as a plain function of the palette, so a symbol can be given the rule for its
// colour instead of one fixed colour.
QColor greenOf(const KelvoThemePalette &p)
{
    return MenuBarView::green(p);
}

// Makes a label with no text; refresh() fills in those that show readings. The box starts as
// Glyphs, and callers with large figures switch it to Capitals afterwards.
ShrinkingLabel *panelText(const QString &object, const QFont &font, qreal shrink,
                          ThemedLabel::ColorRole role = &ThemedLabel::ink)
{
    auto *label = new ShrinkingLabel(QString(), font, shrink, std::move(role));
    label->setObjectName(object);
    label->setBox(ShrinkingLabel::Box::Glyphs);
    return label;
}

// Raises the first character only and leaves the rest as it is: "abC" becomes "AbC". Empty text
// comes back unchanged.
QString capitalised(const QString &raw)
{
    return raw.isEmpty() ? raw : raw.left(1).toUpper() + raw.mid(1);
}

} // namespace

MenuBarView::Services MenuBarView::sharedServices()
{
    Services s;
    s.state = &AppState::shared();
    s.gate = &KelvoRenderGate::shared();
    s.releases = &KelvoReleases::shared();
    s.metrics = &LiveHostMetrics::shared();
    s.log = &OperationLogStore::shared();
    s.awake = &ScreenKeepAlive::observer();
    // These three are functions, not values, so the time and the thermal state are read at the
    // moment of each call and not frozen when the services are put together.
    s.showMainWindow = [] { KelvoWindowFocus::showMainWindow(); };
    s.thermalState = [] { return ThermalState::current(); };
    s.now = [] { return QDateTime::currentDateTimeUtc(); };
    return s;
}

// A bright green for dark palettes and a deep one for light palettes, so that it stands out from
// either background.
QColor MenuBarView::green(const KelvoThemePalette &palette)
{
    return palette.dark() ? QColor::fromRgbF(0.26f, 0.92f, 0.52f)
                          : QColor::fromRgbF(0.02f, 0.38f, 0.22f);
}

QColor MenuBarView::orange(const KelvoThemePalette &palette)
{
    // The system orange of the dark appearance.
    return palette.dark() ? QColor(255, 159, 10) : QColor::fromRgbF(0.64f, 0.24f, 0.03f);
}

// The pointers are initialised from m_services, not from `services`, which has been moved from by
// then; this relies on m_services being declared first. After construction the objects are reached
// through the QPointers, which turn null when their object is destroyed, and only the functions
// are still taken from m_services.
MenuBarView::MenuBarView(Services services, std::function<void()> dismiss, QWidget *parent)
    : QWidget(parent), m_services(std::move(services)), m_appState(m_services.state),
      m_gate(m_services.gate), m_releases(m_services.releases), m_metrics(m_services.metrics),
      m_log(m_services.log), m_awake(m_services.awake), m_dismiss(std::move(dismiss))
{
    setObjectName(QStringLiteral("menu-bar-view"));
    // refresh() calls thermalState and now without a check, so both must be filled here.
    // showMainWindow may stay empty; openTab() tests it.
    if (!m_services.thermalState)
        m_services.thermalState = [] { return ThermalState::current(); };
    if (!m_services.now)
        m_services.now = [] { return QDateTime::currentDateTimeUtc(); };

    // Siblings stack in order of creation, so backdrop, tint, scroll area and border must be made
    // in this sequence. applyLayout() gives all four the same rectangle.
    m_backdrop = new AtmosphereBackground(m_gate, this);
    m_tint = new PaintLayer(
        [](QPainter &p, const QRectF &r) {
            fillInBands(
                p, r,
                Shapes::withOpacity(ThemeContext::shared().palette().frostTint, kBackdropTint));
        },
        this);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("panel-scroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    // applyLayout() sets the dashboard's size itself; a resizable widget would be stretched to the
    // viewport instead and lose the computed content height.
    m_scroll->setWidgetResizable(false);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setAttribute(Qt::WA_TranslucentBackground);
    m_scroll->viewport()->setAutoFillBackground(false);
    useSlimScrollBar(m_scroll);

    // Made without a parent; setWidget() below hands it to the scroll area, which then owns it.
    m_dashboard = new QWidget;
    m_dashboard->setObjectName(QStringLiteral("panel-dashboard"));
    m_dashboard->setAutoFillBackground(false);
    m_sections = new QVBoxLayout(m_dashboard);
    m_sections->setContentsMargins(MenuBarLayout::kPadding, MenuBarLayout::kPadding,
                                   MenuBarLayout::kPadding, MenuBarLayout::kPadding);

    m_sections->addWidget(buildHeader());

    // Banner and error line sit in the layout from the start and are shown or hidden by refresh().
    // A hidden widget takes no room in the layout.
    m_banner = new PanelUpdateBanner;
    connect(m_banner, &QAbstractButton::clicked, this, &MenuBarView::openUpdate);
    m_sections->addWidget(m_banner);

    m_error = new ClampedLabel(QString(), Fonts::system(10), 2);
    m_error->setObjectName(QStringLiteral("panel-error"));
    m_sections->addWidget(m_error);

    m_sections->addWidget(buildGrid());
    m_sections->addWidget(buildBattery());

    // The one section with a stretch factor. Grid, battery and footer get fixed heights in
    // applyLayout(), so the process list gives up the space when the banner or the error line
    // appears.
    m_sections->addWidget(buildProcesses(), 1);
    m_sections->addWidget(buildFooter());

    m_scroll->setWidget(m_dashboard);
    // The scroll area makes its widget opaque; the backdrop must show through.
    m_dashboard->setAutoFillBackground(false);

    // Made after the scroll area so that it lies on top of it.
    m_border = new PanelBorder(this);
    // The panel's content keeps its picture between the backdrop's frames.
    new LayerCacheEffect(m_scroll);

    // Every source may be missing, and its signal is then left unconnected. With `this` as
    // receiver, Qt drops the connections when the panel is destroyed.
    if (m_metrics)
        connect(m_metrics, &LiveHostMetrics::changed, this, &MenuBarView::refresh);
    if (m_releases)
        connect(m_releases, &KelvoReleases::changed, this, &MenuBarView::refresh);
    if (m_log)
        connect(m_log, &OperationLogStore::changed, this, &MenuBarView::refresh);
    if (m_awake)
        connect(m_awake, &ScreenKeepAlive::Observer::changed, this, &MenuBarView::refresh);
    // The app state feeds both the backdrop (theme, time of day) and the sections (graph style,
    // scene symbol), so both are brought up to date.
    if (m_appState) {
        connect(m_appState, &AppState::changed, this, [this] {
            applyScene();
            refresh();
        });
    }
    connect(&ThemeContext::shared(), &ThemeContext::changed, this, [this] {
        applyScene();
        refresh();
    });
    // The signals report later changes only, so the first state is applied by hand. applyLayout()
    // goes before refresh() because fitting the chips to their texts needs the dashboard's width.
    applyScene();
    applyLayout();
    refresh();
}

// Does nothing when no callback was given. Methods here go on using members after this call, so
// the callback must not delete the panel on the spot; a deferred deletion is fine.
void MenuBarView::dismiss() const
{
    if (m_dismiss) {
        m_dismiss();
    }
}

// Two rows: the score with its graph, and the chips with the graph style button. The widgets start
// without readings; refresh() sets text, colour and series through the members kept here.
QWidget *MenuBarView::buildHeader()
{
    auto *header = new QWidget;
    header->setObjectName(QStringLiteral("panel-header"));
    header->setFixedHeight(int(MenuBarLayout::kHeaderHeight));
    auto *column = new QVBoxLayout(header);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(5);

    auto *first = new QHBoxLayout;
    first->setContentsMargins(0, 0, 0, 0);
    first->setSpacing(8);
    m_scene = new PanelSymbol(QString(), TextStyle::title2().pointSizeF(), &greenOf);
    m_scene->setObjectName(QStringLiteral("panel-scene"));
    m_score = panelText(QStringLiteral("panel-score"), Fonts::system(32, QFont::Bold), 1);
    m_score->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_score->setBox(ShrinkingLabel::Box::Capitals);
    m_stateText = panelText(QStringLiteral("panel-state"), TextStyle::callout(QFont::Bold), 0.7);
    m_stateText->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Style, invalid colour and empty series are placeholders until refresh() calls set() with the
    // real ones.
    m_scoreGraph = new MetricSparkline(MetricGraphStyle::Area, QColor(), {}, true);
    m_scoreGraph->setObjectName(QStringLiteral("panel-score-graph"));
    m_scoreGraph->setFixedSize(61, 22);
    auto *pulse =
        new PanelIconButton(QStringLiteral("arrow.up.right.square"), QStringLiteral("Open Pulse"));
    pulse->setObjectName(QStringLiteral("panel-open-pulse"));
    connect(pulse, &QAbstractButton::clicked, this, &MenuBarView::openPulse);
    first->addWidget(m_scene, 0, Qt::AlignVCenter);
    first->addWidget(m_score, 0, Qt::AlignVCenter);
    first->addWidget(m_stateText, 0, Qt::AlignVCenter);
    first->addStretch(1);
    first->addSpacing(1);
    first->addWidget(m_scoreGraph, 0, Qt::AlignVCenter);
    first->addWidget(pulse, 0, Qt::AlignVCenter);
    column->addLayout(first, 1);

    auto *second = new QHBoxLayout;
    second->setContentsMargins(0, 0, 0, 0);
    second->setSpacing(4);
    // refresh() fills as many chips as are made here, by index, and fitChips() shares the row's
    // width among them.
    for (int i = 0; i < 4; ++i) {
        auto *chip = new PanelChip;
        chip->setObjectName(QStringLiteral("panel-chip-%1").arg(i));
        m_chips.append(chip);
        second->addWidget(chip);
    }
    // Takes up what the chips leave free and so keeps the style button at the right edge.
    second->addStretch(1);
    m_graphStyleButton = new PanelIconButton(QStringLiteral("chart.xyaxis.line"),
                                             QStringLiteral("Graph style"), 13, QSize(22, 20));
    m_graphStyleButton->setObjectName(QStringLiteral("panel-graph-style"));
    connect(m_graphStyleButton, &QAbstractButton::clicked, this, [this] {
        QMenu *menu = graphStyleMenu();
        menu->adjustSize();
        // Aligns the menu's right edge with the button's, 2 points below it. For a button 22 wide
        // and 20 high and a menu 120 wide, the anchor is (22, 22) inside the button and the menu
        // starts 120 points left of that.
        const QPoint below = m_graphStyleButton->mapToGlobal(
            QPoint(m_graphStyleButton->width(), m_graphStyleButton->height() + 2));
        menu->popup(below - QPoint(menu->sizeHint().width(), 0));
    });
    second->addWidget(m_graphStyleButton);
    column->addLayout(second);
    return header;
}

// Builds the menu once, on first use, and keeps it as a child of the panel. Palette, icons and
// check mark are set again on every call, because theme and chosen style may have changed since
// the last opening.
QMenu *MenuBarView::graphStyleMenu()
{
    if (!m_graphStyleMenu) {
        m_graphStyleMenu = new QMenu(this);
        m_graphStyleMenu->setObjectName(QStringLiteral("panel-graph-style-menu"));
        m_graphStyleMenu->setTitle(QStringLiteral("Graph style"));
        KelvoMenuStyle::apply(m_graphStyleMenu);
        auto *group = new QActionGroup(m_graphStyleMenu);
        group->setExclusive(true);
        for (const MetricGraphStyle style : MetricGraphStyle::allCases()) {
            QAction *item = m_graphStyleMenu->addAction(capitalised(style.rawValue()));
            item->setObjectName(QStringLiteral("graph-style-") + style.rawValue());
            item->setCheckable(true);
            // The raw value is the key by which the update loop below finds the style of an action
            // again.
            item->setData(style.rawValue());
            group->addAction(item);
            // No refresh() here: the constructor's connection to AppState::changed runs it.
            connect(item, &QAction::triggered, this, [this, style] {
                if (m_appState)
                    m_appState->setGraphStyle(style);
            });
        }
    }
    // The symbols in the menu's appearance and the check on the chosen style.
    const QPalette appearance = AppearancePalette::forTheme(ThemeContext::shared().palette());
    m_graphStyleMenu->setPalette(appearance);
    const QColor iconColor = appearance.color(QPalette::Active, QPalette::Text);
    const MetricGraphStyle chosen = m_appState ? m_appState->graphStyle() : MetricGraphStyle::Area;
    for (QAction *item : m_graphStyleMenu->actions()) {
        const auto style = MetricGraphStyle::fromRawValue(item->data().toString());
        // An action whose data names no known style keeps its icon and check as they are.
        if (!style)
            continue;
        item->setIcon(Symbols::icon(style->symbol(), iconColor));
        item->setChecked(*style == chosen);
    }
    return m_graphStyleMenu;
}

// Six cards in three rows of two, filled from left to right: index 3, "disk", lands in row 1,
// column 1. The order must match the `cards` and `tints` arrays in refresh(), which address the
// cards by index.
QWidget *MenuBarView::buildGrid()
{
    m_grid = new QWidget;
    m_grid->setObjectName(QStringLiteral("panel-grid"));
    m_gridLayout = new QGridLayout(m_grid);
    m_gridLayout->setContentsMargins(0, 0, 0, 0);
    m_gridLayout->setHorizontalSpacing(8);
    const char *names[] = {"cpu", "gpu", "memory", "disk", "network", "thermal"};
    for (int i = 0; i < 6; ++i) {
        auto *card = new MetricCard;
        card->setObjectName(QStringLiteral("panel-card-") + QLatin1String(names[i]));
        m_cards.append(card);
        m_gridLayout->addWidget(card, i / 2, i % 2);
    }
    // Equal stretch lets the rows and columns share the fixed grid height and the width evenly.
    for (int row = 0; row < 3; ++row)
        m_gridLayout->setRowStretch(row, 1);
    m_gridLayout->setColumnStretch(0, 1);
    m_gridLayout->setColumnStretch(1, 1);
    return m_grid;
}

// applyLayout() fixes the strip's height; the stretches at the top and bottom of the column keep
// the content centred in it. Title and symbol are set here for good, the other texts come from
// refresh().
QWidget *MenuBarView::buildBattery()
{
    m_battery = new PanelGlass;
    m_battery->setObjectName(QStringLiteral("panel-battery"));
    auto *column = new QVBoxLayout(m_battery);
    column->setContentsMargins(12, 0, 12, 0);
    column->setSpacing(4);

    auto *first = new QHBoxLayout;
    first->setSpacing(6);
    auto *symbol =
        new PanelSymbol(QStringLiteral("battery.75"), TextStyle::body().pointSizeF(), &greenOf);
    auto *title = panelText(QStringLiteral("battery-title"), TextStyle::body(QFont::Bold), 0.7);
    title->setText(QStringLiteral("Battery"));
    m_cycles = panelText(QStringLiteral("battery-cycles"), TextStyle::caption(), 0.7);
    m_health = new PanelChip;
    m_health->setObjectName(QStringLiteral("battery-health"));
    first->addWidget(symbol, 0, Qt::AlignVCenter);
    first->addWidget(title, 0, Qt::AlignVCenter);
    first->addWidget(m_cycles, 0, Qt::AlignVCenter);
    first->addStretch(1);
    first->addWidget(m_health, 0, Qt::AlignVCenter);

    auto *second = new QHBoxLayout;
    second->setSpacing(6);
    m_charge = panelText(QStringLiteral("battery-charge"), Fonts::system(27, QFont::Bold), 0.7);
    m_charge->setBox(ShrinkingLabel::Box::Capitals);
    m_batteryStatus =
        panelText(QStringLiteral("battery-status"), TextStyle::caption(QFont::Bold), 0.7);
    m_batteryGraph = new MetricSparkline(MetricGraphStyle::Area, QColor(), {}, true);
    m_batteryGraph->setObjectName(QStringLiteral("battery-graph"));
    m_batteryGraph->setFixedSize(66, 26);
    second->addWidget(m_charge, 0, Qt::AlignVCenter);
    second->addWidget(m_batteryStatus, 0, Qt::AlignVCenter);
    second->addStretch(1);
    second->addWidget(m_batteryGraph, 0, Qt::AlignVCenter);

    m_power = panelText(QStringLiteral("battery-power"), TextStyle::caption(), 0.7);

    column->addStretch(1);
    column->addLayout(first);
    column->addLayout(second);
    column->addWidget(m_power);
    column->addStretch(1);
    return m_battery;
}

// A title row with the two sort buttons over the list. The list alone has stretch, so it receives
// the height this section gains or loses.
QWidget *MenuBarView::buildProcesses()
{
    m_processes = new PanelGlass;
    m_processes->setObjectName(QStringLiteral("panel-processes"));
    m_processes->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto *column = new QVBoxLayout(m_processes);
    column->setContentsMargins(10, 10, 10, 10);
    column->setSpacing(6);

    auto *title = new QHBoxLayout;
    title->setSpacing(0);
    m_processTitle =
        panelText(QStringLiteral("panel-process-title"), TextStyle::callout(QFont::Bold), 0.8);
    m_memButton = new PanelTextButton(QStringLiteral("Mem"));
    m_memButton->setObjectName(QStringLiteral("panel-sort-memory"));
    m_cpuButton = new PanelTextButton(QStringLiteral("CPU"));
    m_cpuButton->setObjectName(QStringLiteral("panel-sort-cpu"));
    m_cpuButton->setFixedWidth(46);
    // The buttons only record the sort order; refresh() then sorts the rows through rows() and
    // marks the active button in bold.
    connect(m_memButton, &QAbstractButton::clicked, this, [this] {
        m_memorySort = true;
        refresh();
    });
    connect(m_cpuButton, &QAbstractButton::clicked, this, [this] {
        m_memorySort = false;
        refresh();
    });
    title->addWidget(m_processTitle, 0, Qt::AlignVCenter);
    title->addStretch(1);
    title->addWidget(m_memButton, 0, Qt::AlignVCenter);
    title->addWidget(m_cpuButton, 0, Qt::AlignVCenter);
    column->addLayout(title);

    m_processList = new PanelProcessList;
    // The list reports the pointer entering and leaving, and hover() holds or releases the rows
    // accordingly.
    connect(m_processList, &PanelProcessList::hovered, this, &MenuBarView::hover);
    column->addWidget(m_processList, 1);
    return m_processes;
}

// Privacy and window shortcuts above a line, counters below it. As in the battery strip, outer
// stretches centre the column in the height applyLayout() gives.
QWidget *MenuBarView::buildFooter()
{
    m_footer = new PanelGlass;
    m_footer->setObjectName(QStringLiteral("panel-footer"));
    auto *column = new QVBoxLayout(m_footer);
    column->setContentsMargins(10, 0, 10, 0);
    column->setSpacing(5);

    auto *icons = new QHBoxLayout;
    icons->setContentsMargins(10, 0, 10, 0);
    icons->setSpacing(0);
    // Captures by reference, so it is for use within this function only; `action` is moved into
    // the connection and lives on there.
    const auto shortcut = [&](const char *symbol, const char *help, const char *name,
                              std::function<void()> action) {
        auto *button = new PanelIconButton(QString::fromLatin1(symbol), QString::fromUtf8(help));
        button->setObjectName(QString::fromLatin1(name));
        connect(button, &QAbstractButton::clicked, this, std::move(action));
        // A stretch goes before each button but the first. Five buttons thus get four equal gaps,
        // with the first and last at the row's ends.
        if (icons->count() > 0)
            icons->addStretch(1);
        icons->addWidget(button);
        return button;
    };
    shortcut("camera", "Camera privacy settings", "panel-privacy-camera",
             [this] { privacy(QStringLiteral("Camera")); });
    shortcut("mic", "Microphone privacy settings", "panel-privacy-microphone",
             [this] { privacy(QStringLiteral("Microphone")); });
    // The one shortcut whose button is kept, since refresh() changes its symbol. A click flips the
    // current setting, and the symbol follows when the observer signals the change.
    m_keepAwake = shortcut("cup.and.saucer", "Keep screen awake", "panel-keep-awake",
                           [] { ScreenKeepAlive::setEnabled(!ScreenKeepAlive::isEnabled()); });
    shortcut("rectangle.dashed", "Screen recording privacy settings", "panel-privacy-screen",
             [this] { privacy(QStringLiteral("ScreenCapture")); });
    shortcut("arrow.up.right.square", "Open Kelvo", "panel-open-kelvo", [this] { openPulse(); });

    auto *divider = new PaintLayer(
        [](QPainter &p, const QRectF &r) {
            p.fillRect(r, Shapes::withOpacity(ThemeContext::shared().palette().ink, 0.14));
        },
        nullptr);
    // Has no parent yet; adding it to the column, which is installed on the footer, gives it one.
    divider->setFixedHeight(1);

    auto *counters = new QHBoxLayout;
    counters->setSpacing(0);
    struct Counter
    {
        const char *title, *name;
        AppState::Tab tab;
    };
    // The order must match `kinds` in refresh(), which pairs counters and log entries by index.
    for (const Counter &c :
         {Counter{"Cleaned", "panel-count-cleaned", AppState::Tab::Sweep},
          Counter{"Uninstalled", "panel-count-uninstalled", AppState::Tab::Apps},
          Counter{"Optimize", "panel-count-optimize", AppState::Tab::Optimize}}) {
        auto *counter = new PanelCounter(QString::fromLatin1(c.title));
        counter->setObjectName(QString::fromLatin1(c.name));
        // `c` refers to an element of a list that is gone after the loop, so the click handler
        // captures a copy of the tab.
        const AppState::Tab tab = c.tab;
        connect(counter, &QAbstractButton::clicked, this, [this, tab] { openTab(int(tab)); });
        m_counters.append(counter);
        counters->addWidget(counter, 1);
    }

    column->addStretch(1);
    column->addLayout(icons);
    column->addWidget(divider);
    column->addLayout(counters);
    column->addStretch(1);
    return m_footer;
}

// Passes on the held rows together with the live ones and the sort order. Without a sampler the
// live list and the snapshot are empty.
QList<ProcessBlock> MenuBarView::rows() const
{
    const std::optional<StatusSnapshot> none;
    return MenuBarReadings::rows(m_heldRows,
                                 m_metrics ? m_metrics->processes() : QList<ProcessBlock>(),
                                 m_metrics ? m_metrics->snapshot() : none, m_memorySort);
}

// Entering takes a copy of the current processes, and every refresh passes that same copy on until
// the pointer leaves. Leaving, or having no sampler, clears it. The refresh at the end shows the
// change at once instead of at the next sample.
void MenuBarView::hover(bool inside)
{
    m_heldRows = inside && m_metrics
                     ? MenuBarReadings::held(m_metrics->processes(), m_metrics->snapshot())
                     : std::nullopt;
    refresh();
}

// The anchor is appended to "Privacy_", so "Camera" asks for Privacy_Camera. An address that does
// not parse strictly returns before dismiss(), which leaves the panel open.
void MenuBarView::privacy(const QString &anchor)
{
    const QUrl url(
        QStringLiteral("x-apple.systempreferences:com.apple.preference.security?Privacy_") + anchor,
        QUrl::StrictMode);
    if (!url.isValid())
        return;
    dismiss();
    Workspace::shared().openUrl(url); // whether it opened is not looked at
}

// Takes the tab as an int because the header only forward-declares AppState and so cannot name its
// nested enum. The tab is selected before the window is shown, so the window comes up with that
// tab already set.
void MenuBarView::openTab(int tab)
{
    dismiss();
    if (m_appState)
        m_appState->setSelectedTab(AppState::Tab(tab));
    if (m_services.showMainWindow)
        m_services.showMainWindow();
}

// Without a sampler the series is empty. The snapshot goes along with the samples because the
// input depends on the current reading too.
MetricSparkline::Series MenuBarView::chart(int series) const
{
    if (!m_metrics)
        return {};
    return HistoryGraphInput::points(m_metrics->samples(), m_metrics->snapshot(), series);
}

// Runs on every change signal and may run at any time after the constructor has built all
// sections, since it uses their widgets without checks. Missing services fall back to empty
// values, so the same code also clears readings that are gone.
void MenuBarView::refresh()
{
    namespace R = MenuBarReadings;
    const KelvoThemePalette palette = ThemeContext::shared().palette();
    // Named locals, as `snapshot` below may be a reference to one of them and has to stay valid to
    // the end of the function.
    const std::optional<StatusSnapshot> none;
    const LiveHostMetrics *metrics = m_metrics.data();
    const std::optional<StatusSnapshot> &snapshot = metrics ? metrics->snapshot() : none;
    const std::optional<QString> noError;
    const std::optional<QString> &error = metrics ? metrics->lastError() : noError;
    const MetricGraphStyle style = m_appState ? m_appState->graphStyle() : MetricGraphStyle::Area;
    const QColor green = MenuBarView::green(palette);
    const QColor orange = MenuBarView::orange(palette);

    // Header.
    m_scene->setSymbol(m_appState ? m_appState->sceneSymbol() : QString());
    const R::Header header = R::header(snapshot, error);
    m_score->setText(header.score);
    m_stateText->setText(header.state);
    m_stateText->setPlainToolTip(header.state);
    // value(i) gives empty text where the header supplies fewer chips than the row has.
    for (int i = 0; i < m_chips.size(); ++i)
        m_chips[i]->setText(header.chips.value(i));
    m_scoreGraph->set(style, green, chart(MenuSample::Health),
                      HistoryGraphInput::percentage(MenuSample::Health));

    // Update banner and error line.
    const std::optional<WebsiteRelease> release =
        m_releases ? m_releases->available() : std::nullopt;
    // The title is touched only when there is a release; otherwise the banner is just hidden and
    // its old text does not show.
    if (release)
        m_banner->setTitle(R::updateBanner(release->version));
    m_banner->setVisible(release.has_value());
    // The line shows a short form of the error, the tooltip the error itself.
    if (error) {
        m_error->setText(R::errorLine(*error));
        m_error->setToolTip(plainToolTip(*error));
    }
    m_error->setVisible(error.has_value());

    // Cards.
    const QList<MenuSample> samples = metrics ? metrics->samples() : QList<MenuSample>();
    const std::optional<WiFiSignal> wifi = metrics ? metrics->wifi() : std::nullopt;
    // Same order as the names in buildGrid(), and `tints` below runs parallel to it: index 4 is
    // the network card in secondary ink.
    const R::Card cards[] = {
        R::cpu(snapshot),
        R::gpu(snapshot),
        R::memory(snapshot),
        R::disk(snapshot),
        R::network(snapshot, wifi),
        R::thermal(snapshot, samples, m_services.now(), m_services.thermalState()),
    };
    const QColor tints[] = {green, orange, orange, orange, palette.secondaryInk, green};
    for (int i = 0; i < 6; ++i) {
        // Each card names its own series, which picks both the points and whether they are
        // percentages, so graph and figures cannot drift apart.
        m_cards[i]->set(cards[i], style, tints[i], chart(cards[i].series),
                        HistoryGraphInput::percentage(cards[i].series));
    }

    // Battery strip.
    const R::Battery battery = R::battery(snapshot);
    m_cycles->setText(battery.cycles);
    m_health->setText(battery.health);
    // An empty chip would still show as a shape, so it is hidden when there is no health reading.
    m_health->setVisible(!battery.health.isEmpty());
    m_charge->setText(battery.charge);
    m_batteryStatus->setText(battery.status);
    m_power->setText(battery.power);
    m_batteryGraph->set(style, orange, chart(MenuSample::Battery),
                        HistoryGraphInput::percentage(MenuSample::Battery));
    // Has to come after the chip texts are set above, because the widths are worked out from the
    // size hints.
    fitChips();

    // Processes and footer.
    m_processTitle->setText(R::processTitle(m_heldRows.has_value()));
    m_memButton->setBold(m_memorySort);
    m_cpuButton->setBold(!m_memorySort);
    m_processList->setBusyColor(orange);
    m_processList->setRows(rows());
    m_keepAwake->setSymbol(m_awake && m_awake->enabled() ? QStringLiteral("cup.and.saucer.fill")
                                                         : QStringLiteral("cup.and.saucer"));
    const QList<HistoryEntry> noEntries;
    const QList<HistoryEntry> &entries = m_log ? m_log->entries() : noEntries;
    // Keys looked up in the log, in the order of the counters in buildFooter(). They differ from
    // the visible titles in wording and case: "Cleaned" counts "sweep".
    const char *kinds[] = {"sweep", "uninstall", "Optimize"};
    for (int i = 0; i < m_counters.size(); ++i)
        m_counters[i]->setCount(R::completed(entries, QString::fromLatin1(kinds[i])));
}

void MenuBarView::fitChips()
{
    // Shared out as a stack of the platform does: the smallest chips keep their natural width
    // while there is an equal share for each, and the rest is split among the wider ones.
    const int gaps = 4 * int(m_chips.size() + 1);
    int room = m_dashboard->width() - 2 * int(MenuBarLayout::kPadding) -
               m_graphStyleButton->width() - gaps;
    // A copy is sorted, so the chips keep their places in the row. The stable sort leaves chips of
    // equal width in row order, which keeps the result the same from call to call.
    QList<PanelChip *> order = m_chips;
    std::stable_sort(order.begin(), order.end(), [](const PanelChip *a, const PanelChip *b) {
        return a->sizeHint().width() < b->sizeHint().width();
    });
    for (qsizetype i = 0; i < order.size(); ++i) {
        // With 200 points for chips of 30, 40, 90 and 100: the shares are 50, 56, 65 and 65, so
        // the widths become 30, 40, 65 and 65. What a small chip leaves over raises the share of
        // the later ones. A negative room, as in a very narrow panel, counts as 0 and gives width
        // 0.
        const int share = std::max(0, room) / int(order.size() - i);
        const int width = std::min(order[i]->sizeHint().width(), share);
        order[i]->setFixedWidth(width);
        room -= width;
    }
}

// Hands theme colours, resolved theme and time of day to the backdrop. Without an app state the
// backdrop keeps the scene it has.
void MenuBarView::applyScene()
{
    if (!m_appState)
        return;
    m_backdrop->setScene(ThemeContext::shared().palette(), m_appState->resolvedTheme(),
                         m_appState->isDaytime());
}

// Turns the height on offer into fixed section heights and spacings and lays the four layers over
// the full panel. Runs once in the constructor and again at every resize.
void MenuBarView::applyLayout()
{
    m_layout = MenuBarLayout::forHeight(height());
    m_sections->setSpacing(int(m_layout.sectionSpacing));
    m_gridLayout->setVerticalSpacing(int(m_layout.gridRowSpacing));
    m_grid->setFixedHeight(int(m_layout.gridHeight));
    m_battery->setFixedHeight(int(m_layout.batteryHeight));
    m_footer->setFixedHeight(int(m_layout.footerHeight));

    m_backdrop->setGeometry(rect());
    m_tint->setGeometry(rect());
    m_scroll->setGeometry(rect());
    m_border->setGeometry(rect());
    m_scroll->setVerticalScrollBarPolicy(m_layout.scrolls ? Qt::ScrollBarAsNeeded
                                                          : Qt::ScrollBarAlwaysOff);
    // The bar's width is set aside whenever the layout scrolls. Horizontal scrolling is off, so a
    // dashboard wider than the viewport would lose its right edge under the bar.
    const int bar = m_layout.scrolls ? m_scroll->verticalScrollBar()->sizeHint().width() : 0;
    // The height is that of the content, which may exceed the panel's when it scrolls. The width
    // is kept from going below zero in a panel narrower than the bar.
    m_dashboard->setFixedSize(std::max(0, width() - bar), int(m_layout.contentHeight));
    // Restores the stacking in case the order of the siblings has changed: backdrop at the bottom,
    // border on top.
    m_backdrop->lower();
    m_border->raise();
    // The room for the chips follows from the dashboard's width, which has just been set.
    fitChips();
}

void MenuBarView::resizeEvent(QResizeEvent *)
{
    applyLayout();
}

void MenuBarView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Hiding and showing the same panel again sends further show events; the flag keeps appear()
    // to the first one.
    if (!m_appeared) {
        m_appeared = true;
        appear();
    }
}

// The gate is told of the open panel and recomputed first, because liveMetricsEnabled() is asked
// right after. The sampler is started in any case, but an immediate collect() needs a gate that
// allows live metrics. Fresh values reach the widgets through LiveHostMetrics::changed.
void MenuBarView::appear()
{
    KelvoRenderGate *gate = m_gate.data();
    if (gate) {
        gate->setMenuPanelOpen(true);
        gate->recompute();
    }
    if (m_metrics) {
        m_metrics->start();
        if (gate && gate->liveMetricsEnabled())
            m_metrics->collect();
    }
}

// Shared by the header's arrow button and the last footer shortcut.
void MenuBarView::openPulse()
{
    openTab(int(AppState::Tab::Pulse));
}

// Closes the panel before the release is revealed; the watched pointer covers a release checker
// that has gone in the meantime.
void MenuBarView::openUpdate()
{
    dismiss();
    if (m_releases)
        m_releases->reveal();
}

} // namespace kelvo
