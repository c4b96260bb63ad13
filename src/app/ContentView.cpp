/*
 * Builds the main window's column over a backdrop and keeps it in step with the shared state
 * through signals. The constructor creates the layers, connects them, then applies the starting
 * scene and tab by hand. From then on a tab change swaps the screen, a scene change updates the
 * backdrop, and state or weather changes decide again which banners show. Sheets follow flags held
 * in AppState and WhatsNewStore, and finishing a sheet clears its flag. Showing the widget runs
 * appear, which prepares the release service before any silent check.
 */
#include "app/ContentView.h"

#include "app/KelvoWindowFocus.h"
#include "app/TabPillBar.h"
#include "app/TabScreens.h"
#include "app/ThemeMenuChip.h"
#include "core/services/KelvoReleases.h"
#include "core/services/ScreenKeepAlive.h"
#include "core/services/WeatherService.h"
#include "core/services/WhatsNewStore.h"
#include "core/services/WiFiLowLatencyController.h"
#include "design/AboutKelvoSheet.h"
#include "design/AtmosphereBackground.h"
#include "design/LayerCacheEffect.h"
#include "design/CleanScreenController.h"
#include "design/DiskPermissionAction.h"
#include "design/KelvoLogoMenu.h"
#include "design/KelvoReleaseBanner.h"
#include "design/LocationWeatherBanner.h"
#include "design/ScreenScroll.h"
#include "features/settings/WhatsNewSheet.h"
#include "platform/Accessibility.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace kelvo {

// The backdrop as it was before a theme change, fading out over the new one.
class ContentView::ThemeFade : public QWidget
{
public:
    explicit ThemeFade(QWidget *parent) : QWidget(parent)
    {
        // The overlay covers the whole content area, so it must let clicks through and never take
        // the focus.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        hide();
        m_animation.setStartValue(1.0);
        m_animation.setEndValue(0.0);
        m_animation.setDuration(kThemeFadeMs);
        m_animation.setEasingCurve(QEasingCurve::InOutQuad);
        // Opacity falls from 1 to 0 along the easing curve; halfway, at 275 of 550 ms, it is 0.5.
        connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
            m_opacity = v.toReal();
            update();
        });
        // Reaching the end hides the overlay and frees the window-sized snapshot. Stopping partway
        // does not emit finished, so a restart keeps its new picture.
        connect(&m_animation, &QVariantAnimation::finished, this, [this] {
            hide();
            m_old = {};
        });
    }

    void start(const QPixmap &old)
    {
        m_old = old;
        m_opacity = 1;
        show();
        // start() does nothing on a running animation, so it is stopped first. A second theme
        // change during a fade then begins again at full opacity with its own snapshot.
        m_animation.stop();
        m_animation.start();
    }
    bool isRunning() const { return m_animation.state() == QAbstractAnimation::Running; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setOpacity(m_opacity);
        // Drawing into rect() stretches the snapshot when the window is resized during a fade, so
        // it still covers the backdrop.
        p.drawPixmap(rect(), m_old);
    }

private:
    QPixmap m_old;
    qreal m_opacity = 1;
    QVariantAnimation m_animation;
};

// openWindow stays empty here, because only the owner of the window can rebuild it;
// KelvoApp::openMainWindow fills it in.
ContentView::Services ContentView::sharedServices()
{
    Services s;
    s.state = &AppState::shared();
    s.releases = &KelvoReleases::shared();
    s.whatsNew = &WhatsNewStore::shared();
    s.buildScreen = &TabScreens::build;
    s.clock = [] { return QDateTime::currentDateTimeUtc(); };
    return s;
}

// The state, releases and whatsNew pointers must not be null, as they are dereferenced during
// construction. m_services is declared before m_state, so it is ready when the reference is bound
// from it.
ContentView::ContentView(Services services, QWidget *parent)
    : QWidget(parent), m_services(std::move(services)), m_state(*m_services.state)
{
    setObjectName(QStringLiteral("content-view"));
    setMinimumSize(kMinimumWidth, kMinimumHeight);
    // An empty factory would throw when buildScreenFor calls it, so the app's own screens stand
    // in.
    if (!m_services.buildScreen) {
        m_services.buildScreen = &TabScreens::build;
    }

    m_backdrop = new AtmosphereBackground(&m_state.renderGate(), this);
    m_backdrop->setObjectName(QStringLiteral("backdrop"));
    m_fade = new ThemeFade(this);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Header: the pill bar centred across the full width, the theme menu laid over its
    // trailing end. The pill bar's shadow needs room of its own, taken from the padding.
    auto *header = new QWidget(this);
    header->setObjectName(QStringLiteral("header"));
    auto *headerGrid = new QGridLayout(header);
    const QMargins room = TabPillBar::shadowRoom();
    // The pill bar's own shadow room counts towards the header padding. With a room of 4 above,
    // the margin is 16 - 4 = 12 and the pills still sit 16 down; a room larger than the padding
    // gives 0, not a negative margin.
    headerGrid->setContentsMargins(0, std::max(0, kHeaderTop - room.top()), 0,
                                   std::max(0, kHeaderBottom - room.bottom()));
    KelvoLogoMenu::Services logo;
    logo.state = &m_state;
    logo.releases = m_services.releases;
    logo.whatsNew = m_services.whatsNew;
    logo.showMainWindow = &KelvoWindowFocus::showMainWindow;
    m_pills = new TabPillBar(m_state, new KelvoLogoMenu(logo), header);
    headerGrid->addWidget(m_pills, 0, 0, Qt::AlignHCenter | Qt::AlignVCenter);

    auto *edges = new QHBoxLayout;
    // This row shares grid cell (0, 0) with the pill bar, so the corner widgets do not push the
    // pills off centre. It repeats the shadow room as margins to line up vertically with the pills
    // themselves.
    edges->setContentsMargins(kChipTrailing, room.top(), kChipTrailing, room.bottom());
    m_leadingSlot = new QWidget(header);
    auto *leading = new QHBoxLayout(m_leadingSlot);
    leading->setContentsMargins(0, 0, 0, 0);
    edges->addWidget(m_leadingSlot, 0, Qt::AlignVCenter);
    edges->addStretch(1);
    m_chip = new ThemeMenuChip(m_state, header);
    edges->addWidget(m_chip, 0, Qt::AlignVCenter);
    headerGrid->addLayout(edges, 0, 0);
    column->addWidget(header);

    m_releaseBanner = new KelvoReleaseBanner(*m_services.releases, this);
    column->addWidget(m_releaseBanner);

    m_locationSlot = new QWidget(this);
    m_locationSlot->setObjectName(QStringLiteral("location-banner-slot"));
    auto *locationLayout = new QVBoxLayout(m_locationSlot);
    locationLayout->setContentsMargins(20, 8, 20, 0);
    m_locationBanner = new LocationWeatherBanner(m_state, m_state.weather(), m_locationSlot);
    locationLayout->addWidget(m_locationBanner);
    connect(m_locationBanner, &LocationWeatherBanner::unavailableChanged, this,
            &ContentView::refreshBanners);
    column->addWidget(m_locationSlot);

    auto *diskSlot = new QWidget(this);
    diskSlot->setObjectName(QStringLiteral("disk-notice-slot"));
    auto *diskLayout = new QVBoxLayout(diskSlot);
    diskLayout->setContentsMargins(24, 0, 24, 0);
    diskLayout->addWidget(
        new DiskPermissionAction(QString::fromUtf8(kDiskNoticeContext), false, diskSlot));
    m_diskNotice = diskSlot;
    column->addWidget(diskSlot);

    // A screen taller than the room left under the banners scrolls as a whole.
    m_screenArea = new QWidget;
    m_screenArea->setObjectName(QStringLiteral("screen-area"));
    m_screenLayout = new QVBoxLayout(m_screenArea);
    m_screenLayout->setSpacing(0);
    m_screenScroll = ScreenScroll::wrap(m_screenArea, this);
    m_screenScroll->setObjectName(QStringLiteral("screen-scroll"));
    column->addWidget(m_screenScroll, 1);

    // The stacking from the bottom up is backdrop, fade, then the header and the rest. The fade
    // must cover the old backdrop without dimming the controls.
    m_backdrop->lower();
    m_fade->stackUnder(header);
    // The layers over the backdrop keep their pictures between its frames.
    for (QWidget *layer : {header, static_cast<QWidget *>(m_releaseBanner), m_locationSlot,
                           diskSlot, static_cast<QWidget *>(m_screenScroll)}) {
        new LayerCacheEffect(layer);
    }

    connect(&m_state, &AppState::selectedTabChanged, this,
            [this](AppState::Tab tab) { buildScreenFor(tab); });
    connect(&m_state, &AppState::changed, this, &ContentView::refreshBanners);
    connect(&m_state, &AppState::sceneChanged, this, &ContentView::applyScene);
    connect(&m_state, &AppState::requestsChanged, this, &ContentView::presentSheets);
    connect(&m_state.weather(), &WeatherService::changed, this, &ContentView::refreshBanners);
    connect(m_services.whatsNew, &WhatsNewStore::changed, this, &ContentView::presentSheets);

    // The signals report later changes only, so the starting scene and tab are applied here. The
    // banner slots and the scroll area must exist by this point, because buildScreenFor uses them
    // and calls refreshBanners.
    applyScene();
    buildScreenFor(m_state.selectedTab());
    m_screenTab = m_state.selectedTab();
    refreshBanners();
}

ContentView::~ContentView() = default;

// An empty clock falls back to the system time; a supplied one lets the caller control when a
// silent check is due.
QDateTime ContentView::now() const
{
    return m_services.clock ? m_services.clock() : QDateTime::currentDateTimeUtc();
}

void ContentView::setLeadingHeaderWidget(QWidget *widget)
{
    m_leadingSlot->layout()->addWidget(widget);
}

// Decided by the palette and not by the hour: a dark palette gives false even when isDay is true.
bool ContentView::daylight(WeatherTheme theme, bool isDay)
{
    return !KelvoThemePalette::palette(theme, isDay).dark();
}

bool ContentView::daylight() const
{
    return daylight(m_state.resolvedTheme(), m_state.isDaytime());
}

bool ContentView::shouldShowLocationBanner() const
{
    return m_state.themeMode().isAuto() && !m_state.locationBannerDismissed() &&
           m_state.weather().authorization() == LocationAuthorization::NotDetermined;
}

bool ContentView::showsDiskNotice(AppState::Tab tab)
{
    using Tab = AppState::Tab;
    return tab == Tab::Disk || tab == Tab::Sweep || tab == Tab::Tune;
}

// Margins are in the order left, top, right, bottom. Sweep, for example, takes the default: 36 at
// the sides, 12 above and 20 below.
QMargins ContentView::screenPadding(AppState::Tab tab)
{
    switch (tab) {
    case AppState::Tab::Doctor:
        return {0, kScreenTop, 0, 0};
    case AppState::Tab::Disk:
        return {13, kScreenTop, 13, 10};
    default:
        return {36, kScreenTop, 36, 20};
    }
}

bool ContentView::isFadingTheme() const
{
    return m_fade->isRunning();
}

void ContentView::buildScreenFor(AppState::Tab tab)
{
    // The same tab keeps its screen (and its view model); another tab gets a new one.
    if (m_screen && tab == m_screenTab) {
        return;
    }
    m_screenTab = tab;
    if (m_screen) {
        // The old screen leaves the layout and is hidden at once but deleted from the event loop,
        // since the tab change may have started in one of its own handlers. Until then both
        // screens exist under m_screenArea.
        m_screenLayout->removeWidget(m_screen);
        m_screen->hide();
        m_screen->deleteLater();
    }
    m_screenLayout->setContentsMargins(screenPadding(tab));
    // The factory may return null: the area then stays empty, and the next call builds again even
    // for the same tab.
    m_screen = m_services.buildScreen(tab, m_state, m_screenArea);
    if (m_screen) {
        m_screenLayout->addWidget(m_screen);
        m_screen->show();
    }
    // The scroll area outlives the screens, so without this a new tab would open at the old one's
    // offset.
    m_screenScroll->verticalScrollBar()->setValue(0);
    refreshBanners();
}

// Works out visibility afresh from current state, so it can be called from any signal, in any
// order and repeatedly.
void ContentView::refreshBanners()
{
    // A request that found no location service keeps the banner up to say so.
    m_locationSlot->setVisible(shouldShowLocationBanner() || m_locationBanner->showsUnavailable());
    m_diskNotice->setVisible(showsDiskNotice(m_state.selectedTab()));
}

void ContentView::applyScene()
{
    const WeatherTheme theme = m_state.resolvedTheme();
    const bool isDay = m_state.isDaytime();
    // The first call has no earlier scene, so it never counts as a theme change and nothing fades
    // at start-up.
    const bool themeChanged = m_sceneSet && theme != m_sceneTheme;
    // sceneChanged may arrive with the same theme and time of day; returning here avoids setting
    // the backdrop again.
    if (m_sceneSet && !themeChanged && isDay == m_sceneIsDay) {
        return;
    }
    // Only a new theme fades. A switch between day and night within one theme, a hidden window or
    // reduced motion changes the backdrop at once.
    if (themeChanged && isVisible() && !Accessibility::shared().reduceMotion()) {
        m_fade->setGeometry(rect());
        // The snapshot must be taken before setScene below, or the fade would show the new scene
        // over itself.
        m_fade->start(m_backdrop->grab());
    }
    m_sceneSet = true;
    m_sceneTheme = theme;
    m_sceneIsDay = isDay;
    m_backdrop->setScene(KelvoThemePalette::palette(theme, isDay), theme, isDay);
}

// Brings both sheets in line with their flags: a raised flag without a sheet opens one, a lowered
// flag with a sheet closes it, and otherwise nothing happens. That makes repeated calls harmless.
void ContentView::presentSheets()
{
    if (!isVisible()) {
        return; // shown when the window appears again
    }
    if (m_state.showAbout() && !m_aboutSheet) {
        auto *sheet = new AboutKelvoSheet(m_state, window());
        sheet->setAttribute(Qt::WA_DeleteOnClose);
        // However the sheet is finished, its flag is cleared; otherwise the next call would open
        // it again.
        connect(sheet, &QDialog::finished, this, [this] { m_state.setShowAbout(false); });
        // Stored before open(), so a nested call finds the sheet and does not build a second. The
        // QPointer becomes null when WA_DeleteOnClose destroys it.
        m_aboutSheet = sheet;
        sheet->open();
    } else if (!m_state.showAbout() && m_aboutSheet) {
        m_aboutSheet->close();
    }

    WhatsNewStore &whatsNew = *m_services.whatsNew;
    if (whatsNew.shouldShow() && !m_whatsNewSheet) {
        auto *sheet = new WhatsNewSheet(*m_services.whatsNew, window());
        sheet->setAttribute(Qt::WA_DeleteOnClose);
        connect(sheet, &QDialog::finished, this,
                [this] { m_services.whatsNew->setShouldShow(false); });
        m_whatsNewSheet = sheet;
        sheet->open();
    } else if (!whatsNew.shouldShow() && m_whatsNewSheet) {
        m_whatsNewSheet->close();
    }
}

void ContentView::appear()
{
    KelvoReleases &releases = *m_services.releases;
    // The callback and the cleared dismissal come before the check, so its result meets the
    // release service in its new state.
    releases.openWindow = m_services.openWindow;
    releases.setDismissed(std::nullopt);
    if (releases.silentCheckDue(now())) {
        releases.check(false);
    }
    // Flags raised while the window was hidden were skipped by presentSheets, so they are picked
    // up here.
    presentSheets();
}

void ContentView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!event->spontaneous()) {
        appear(); // not when the desktop merely restores a minimised window
    }
}

void ContentView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The backdrop and the fade are in no layout, so they are sized by hand to fill the widget.
    m_backdrop->setGeometry(rect());
    m_fade->setGeometry(rect());
}

} // namespace kelvo
