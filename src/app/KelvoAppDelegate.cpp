/*
 * Runs the app's launch, activation, reopen and shutdown steps through the injected Services, and
 * owns the tray icon, its menu and the floating panel. Launch calls the service steps in order,
 * sets up the tray icon and then connects to activation changes, whose handlers feed the render
 * gate and start the checks due on return. A left click goes through togglePanel, which builds a
 * new panel or drops the visible one. Changes to the gate's inputs made here are followed by
 * recompute. The tray may be missing, so code that uses the status item has to cope with null.
 */
#include "app/KelvoAppDelegate.h"

#include "app/KelvoWindowFocus.h"
#include "app/menubar/FloatingPanel.h"
#include "app/menubar/KelvoStatusItemMenu.h"
#include "app/menubar/MenuBarView.h"
#include "app/menubar/PanelGeometry.h"
#include "core/safety/LegacyAdminCleanup.h"
#include "core/services/KelvoReleases.h"
#include "core/services/KelvoRenderGate.h"
#include "core/services/ScreenKeepAlive.h"
#include "core/services/WeatherService.h"
#include "core/services/WiFiLowLatencyController.h"
#include "design/Symbols.h"
#include "platform/AppActivation.h"
#include "state/AppState.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTimer>

namespace kelvo {

KelvoAppDelegate::Services KelvoAppDelegate::sharedServices()
{
    Services s;
    // These three pointers are fetched now, while the lambdas below look up their singletons only
    // when they are called.
    s.state = &AppState::shared();
    s.releases = &KelvoReleases::shared();
    s.gate = &KelvoRenderGate::shared();
    s.setRegularPolicy = [] { AppActivation::shared().setPolicy(ActivationPolicy::Regular); };
    s.removeLegacyCredentials = [] { LegacyAdminCleanup::removeCredentialsAtLaunch(); };
    s.startReleases = [] { KelvoReleases::shared().start(); };
    s.bootstrap = [] { AppState::shared().bootstrap(); };
    s.weatherReturnCheck = [] { WeatherService::shared().checkOnReturn(); };
    s.stopQuickTools = [] {
        WiFiLowLatencyController::shared().stop();
        ScreenKeepAlive::setEnabled(false);
    };
    s.showMainWindow = [] { KelvoWindowFocus::showMainWindow(); };
    s.trayAvailable = [] { return QSystemTrayIcon::isSystemTrayAvailable(); };
    s.clock = [] { return QDateTime::currentDateTimeUtc(); };
    return s;
}

KelvoAppDelegate::KelvoAppDelegate(Services services, QObject *parent)
    : QObject(parent), m_services(std::move(services))
{
}

KelvoAppDelegate::~KelvoAppDelegate()
{
    // Panel and menu have no QObject parent here, so they are deleted by hand. The QPointers read
    // null if either is already gone, which makes the delete do nothing.
    delete m_panel;
    delete m_statusMenu;
}

QDateTime KelvoAppDelegate::now() const
{
    // Calling an empty std::function throws, so Services without a clock fall back to the system's
    // UTC time.
    return m_services.clock ? m_services.clock() : QDateTime::currentDateTimeUtc();
}

void KelvoAppDelegate::applicationDidFinishLaunching()
{
    m_services.setRegularPolicy();
    m_services.removeLegacyCredentials();
    m_services.startReleases();
    m_services.bootstrap();
    // Comes after bootstrap, because the first icon and tooltip are read from the app state.
    setupStatusItem();

    // A second call repeats the steps above but must not connect again: each activation change
    // would then run its handler twice.
    if (m_observing) {
        return;
    }
    m_observing = true;
    // Queued: the work runs shortly after the notification, not inside it.
    connect(
        &AppActivation::shared(), &AppActivation::activeChanged, this,
        [this](bool active) { active ? didBecomeActive() : didResignActive(); },
        Qt::QueuedConnection);
}

void KelvoAppDelegate::didResignActive()
{
    m_services.gate->setAppActive(false);
    m_services.gate->recompute();
}

void KelvoAppDelegate::didBecomeActive()
{
    KelvoReleases &releases = *m_services.releases;
    releases.setDismissed(std::nullopt);
    // Coming back to the app checks for releases only when a check is due, unlike a reopen, which
    // checks without asking.
    if (releases.silentCheckDue(now())) {
        releases.check(false);
    }
    m_services.gate->setAppActive(true);
    m_services.gate->recompute();
    m_services.weatherReturnCheck();
}

bool KelvoAppDelegate::applicationShouldHandleReopen(bool hasVisibleWindows)
{
    m_services.releases->setDismissed(std::nullopt);
    m_services.releases->check(false);
    if (!hasVisibleWindows) {
        m_services.showMainWindow();
    }
    return true;
}

void KelvoAppDelegate::applicationWillTerminate()
{
    m_services.stopQuickTools();
}

QString KelvoAppDelegate::statusSymbol(const AppState &state)
{
    // A symbol the table lacks is replaced before statusIcon has to paint it.
    const QString symbol = state.sceneSymbol();
    return Symbols::has(symbol) ? symbol : QStringLiteral("mountain.2.fill");
}

QString KelvoAppDelegate::statusToolTip(const AppState &state)
{
    return QStringLiteral("Kelvo · ") + WeatherThemes::displayName(state.resolvedTheme());
}

QIcon KelvoAppDelegate::statusIcon(const QString &symbol)
{
    // Trays are drawn light or dark: a white glyph with a soft dark rim reads on both.
    QIcon icon;
    for (const int size : {16, 22, 24, 32, 48, 64}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        // The glyph takes 62 percent of the icon's side, converted from pixels to points at 96
        // dpi: 16 pixels give 9.92 pixels or 7.44 points, 64 give 29.76 points.
        const qreal pt = size * 0.62 * 72.0 / 96.0;
        const QRectF box(0, 0, size, size);
        const QColor rim(0, 0, 0, 110);
        // Four dark copies, each shifted by under a pixel, form the rim. The white glyph must be
        // painted after them or they would cover it.
        for (const QPointF offset :
             {QPointF(-0.7, 0), QPointF(0.7, 0), QPointF(0, -0.7), QPointF(0, 0.9)}) {
            Symbols::paint(p, box.translated(offset), symbol, rim, pt);
        }
        Symbols::paint(p, box, symbol, Qt::white, pt);
        // Painting has to end before the pixmap is copied into the icon.
        p.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

void KelvoAppDelegate::setupStatusItem()
{
    // Returning early when an item exists also keeps the connections below from being made twice.
    if (m_statusItem || !m_services.trayAvailable()) {
        return; // without a tray Kelvo runs from its windows alone
    }
    m_statusItem = new QSystemTrayIcon(this);
    m_statusItem->setObjectName(QStringLiteral("kelvo-status-item"));

    // The right click's menu; the tray shows it itself, so an open panel stays open.
    m_statusMenu = KelvoStatusItemMenu::build(KelvoStatusItemMenu::Proxy::shared());
    // The tray icon does not take ownership of its context menu, hence the delete in the
    // destructor.
    m_statusItem->setContextMenu(m_statusMenu);

    // Queued, so the look is read after all the changed values are stored.
    m_themeObserver = connect(m_services.state, &AppState::sceneChanged, this,
                              &KelvoAppDelegate::updateStatusItem, Qt::QueuedConnection);
    // The connection reports later changes only, so the first look is set here, before the item is
    // shown.
    updateStatusItem();

    connect(m_statusItem, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                // Other reasons, such as a double or middle click, leave the panel alone.
                if (reason == QSystemTrayIcon::Trigger) {
                    togglePanel();
                }
            });
    m_statusItem->show();
}

void KelvoAppDelegate::updateStatusItem()
{
    if (!m_statusItem) {
        return;
    }
    const AppState &state = *m_services.state;
    m_statusItem->setIcon(statusIcon(statusSymbol(state)));
    m_statusItem->setToolTip(statusToolTip(state));
}

void KelvoAppDelegate::togglePanel()
{
    if (m_panel && m_panel->isVisible()) {
        closePanel();
    } else {
        openPanel();
    }
}

void KelvoAppDelegate::openPanel()
{
    // A panel that is there but hidden counts as closed: it is dropped for a new one.
    delete m_panel;

    // With no tray item, or no usable geometry from the platform, the anchor is invalid and the
    // primary screen is used. If there is no screen at all, place stays empty and the panel is
    // shown without being positioned.
    const QRect anchor = m_statusItem ? m_statusItem->geometry() : QRect();
    QScreen *screen = anchor.isValid() ? QGuiApplication::screenAt(anchor.center()) : nullptr;
    if (!screen) {
        screen = QGuiApplication::primaryScreen();
    }
    std::optional<PanelGeometry::Screen> place;
    if (screen) {
        place =
            PanelGeometry::Screen{QRectF(screen->geometry()), QRectF(screen->availableGeometry())};
    }

    // closePanel deletes the panel later, so its content can briefly outlive the delegate. The
    // guarded pointer makes a late callback do nothing.
    QPointer<KelvoAppDelegate> self(this);
    MenuBarView::Services view;
    view.state = m_services.state;
    view.gate = m_services.gate;
    view.releases = m_services.releases;
    view.metrics = &m_services.state->metrics();
    view.log = &m_services.state->operationLog();
    view.awake = &ScreenKeepAlive::observer();
    view.showMainWindow = m_services.showMainWindow;
    view.now = m_services.clock;
    auto *content = new MenuBarView(view, [self] {
        if (self) {
            self->closePanel();
        }
    });
    const QSizeF size = PanelGeometry::size(place);
    content->setFixedSize(size.toSize());
    m_panel = new FloatingPanel(content);
    m_panel->setFixedSize(size.toSize());
    if (place) {
        // The size was fixed above, so this in effect only moves the panel.
        m_panel->setGeometry(PanelGeometry::frame(QRectF(anchor), *place).toRect());
    }

    // The panel's content opens the render gate's input as it appears.
    m_panel->show();
    m_panel->raise();
}

void KelvoAppDelegate::closePanel()
{
    if (m_panel) {
        // The call may come from the panel's own content, so deletion waits for the event loop.
        // Clearing the pointer at once lets the next toggle open a new panel.
        m_panel->hide();
        m_panel->deleteLater();
        m_panel = nullptr;
    }
    // Runs even when there was no panel, so the gate's panel input is false after each close.
    m_services.gate->setMenuPanelOpen(false);
    m_services.gate->recompute();
}

} // namespace kelvo
