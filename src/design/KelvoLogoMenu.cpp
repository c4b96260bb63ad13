/*
 * Builds the brand button's popup menu and routes its items to a set of replaceable services. The
 * constructor fills in missing services first, then builds the items and connects the signals that
 * keep the two check marks current. Those marks mirror the state the services report, not the
 * user's click, so syncChecks runs after each choice, on each change signal and before the menu
 * opens.
 */
#include "design/KelvoLogoMenu.h"

#include "core/services/KelvoReleases.h"
#include "core/services/WhatsNewStore.h"
#include "core/services/WiFiLowLatencyController.h"
#include "design/CleanScreenController.h"
#include "design/KelvoMenuStyle.h"
#include "design/Symbols.h"
#include "design/TextStyle.h"
#include "design/ThemeContext.h"
#include "design/WarningAlert.h"
#include "platform/AppActivation.h"
#include "state/AppState.h"

#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTimer>

namespace kelvo {

namespace {

// Fills only what the caller left empty, so a test can replace a single service. The notice is not
// handled here because its default needs the button's window; the constructor sets it.
KelvoLogoMenu::Services withDefaults(KelvoLogoMenu::Services s)
{
    if (!s.state)
        s.state = &AppState::shared();
    if (!s.wifi)
        s.wifi = &WiFiLowLatencyController::shared();
    if (!s.awake)
        s.awake = &ScreenKeepAlive::observer();
    if (!s.releases)
        s.releases = &KelvoReleases::shared();
    if (!s.whatsNew)
        s.whatsNew = &WhatsNewStore::shared();
    if (!s.showMainWindow)
        s.showMainWindow = [] { AppActivation::shared().showMainWindow(); };
    if (!s.setKeepScreenOn)
        s.setKeepScreenOn = &ScreenKeepAlive::setEnabled;
    if (!s.showCleanScreen)
        s.showCleanScreen = [] { CleanScreenController::shared().show(); };
    return s;
}

} // namespace

// The values are positional and must stay in the order of the Services members; the empty ones get
// their defaults in the other constructor.
KelvoLogoMenu::KelvoLogoMenu(WiFiLowLatencyController &wifi, ScreenKeepAlive::Observer &awake,
                             QWidget *parent)
    : KelvoLogoMenu(Services{nullptr, &wifi, &awake, nullptr, nullptr, {}, {}, {}, {}}, parent)
{
}

KelvoLogoMenu::KelvoLogoMenu(Services services, QWidget *parent)
    : QAbstractButton(parent), m_services(withDefaults(std::move(services))),
      m_menu(new QMenu(this))
{
    setObjectName(QStringLiteral("kelvoLogoMenu"));
    setAccessibleName(QStringLiteral("Kelvo menu"));
    setFocusPolicy(Qt::TabFocus);
    setFixedSize(kSide, kSide);
    setCursor(Qt::ArrowCursor);
    m_menu->setObjectName(QStringLiteral("kelvoLogoMenuItems"));
    KelvoMenuStyle::apply(m_menu);
    // Needs m_services and m_menu, and creates the two checkable actions that every later
    // syncChecks call relies on.
    build();
    connect(this, &QAbstractButton::clicked, this, &KelvoLogoMenu::openMenu);
    connect(m_menu, &QMenu::aboutToShow, this, &KelvoLogoMenu::syncChecks);
    connect(m_services.awake, &ScreenKeepAlive::Observer::changed, this,
            &KelvoLogoMenu::syncChecks);
    if (!m_services.notice) {
        // window() is evaluated when the notice is shown, since the button may not be inside its
        // final window during construction.
        m_services.notice = [this](const QString &title, const QString &message) {
            WarningAlert::showNotice(title, message, window());
        };
    }
    // The switch stays off when the system refuses; the user hears why.
    connect(m_services.awake, &ScreenKeepAlive::Observer::refused, this, [this] {
        m_services.notice(QString::fromUtf8(kKeepScreenOnRefusedTitle),
                          QString::fromUtf8(kKeepScreenOnRefusedMessage));
    });
    connect(m_services.wifi, &WiFiLowLatencyController::changed, this, &KelvoLogoMenu::syncChecks);
    connect(&ThemeContext::shared(), &ThemeContext::changed, this, qOverload<>(&QWidget::update));

    // The tool's explanation alert comes from the interface.
    if (!m_services.wifi->hasAlert()) {
        // Installed only when none is set, so a handler given earlier is kept. It captures nothing
        // from this menu and can therefore outlive it.
        m_services.wifi->setAlert([](const QString &title, const QString &message) {
            WarningAlert::notice(title, message, nullptr)->exec();
        });
    }
    // Its question puts the action first: "Start", then "Cancel".
    if (!m_services.wifi->hasConfirm()) {
        m_services.wifi->setConfirm([](const QString &title, const QString &message) {
            QMessageBox box;
            box.setText(title);
            box.setInformativeText(message);
            QPushButton *start = box.addButton(
                QString::fromUtf8(WiFiLowLatencyController::kStartButton), QMessageBox::AcceptRole);
            QPushButton *cancel =
                box.addButton(QString::fromUtf8(WiFiLowLatencyController::kCancelButton),
                              QMessageBox::RejectRole);
            // Return starts and Escape cancels; the handler returns true only when Start was the
            // button clicked.
            box.setDefaultButton(start);
            box.setEscapeButton(cancel);
            WarningAlert::polish(box, WarningAlert::Kind::Information);
            box.exec();
            return box.clickedButton() == start;
        });
    }
}

// Compares the whole text exactly, including the curly apostrophe in "What’s New" and the ellipsis
// character. Returns null when no item matches.
QAction *KelvoLogoMenu::item(const QString &title) const
{
    for (QAction *action : m_menu->actions())
        if (action->text() == title)
            return action;
    return nullptr;
}

void KelvoLogoMenu::build()
{
    // The item handlers keep this reference, so the AppState must outlive the menu.
    AppState &state = *m_services.state;
    const auto add = [this](const QString &title, auto action) {
        QAction *a = m_menu->addAction(title);
        connect(a, &QAction::triggered, this, action);
        return a;
    };

    add(QStringLiteral("Settings"), [this, &state] {
        // The tab is chosen first, so the window comes forward already on it.
        state.setSelectedTab(AppState::Tab::Settings);
        m_services.showMainWindow();
    });

    m_keepScreenOn = m_menu->addAction(QStringLiteral("Keep Screen On"));
    m_keepScreenOn->setCheckable(true);
    // Uses triggered, which setChecked does not emit, so syncing the mark can never call the
    // service.
    connect(m_keepScreenOn, &QAction::triggered, this, [this](bool chosen) {
        m_services.setKeepScreenOn(chosen);
        // The mark shows what is held, not what was chosen: a refusal leaves it off.
        syncChecks();
    });

    add(QStringLiteral("Clean Screen"), [this] {
        // After the menu has closed and this action has returned.
        QTimer::singleShot(0, this, [this] { m_services.showCleanScreen(); });
    });

    m_wifi = m_menu->addAction(QStringLiteral("WiFi Low Latency"));
    m_wifi->setCheckable(true);
    // Qt has already flipped the mark when this runs. Syncing puts it back to the controller's
    // actual state, and the controller's changed signal updates it later.
    connect(m_wifi, &QAction::triggered, this, [this] {
        // The chosen value does not count: the tool decides.
        syncChecks();
        // Runs from the event loop after this handler has returned, and is dropped if the button
        // is destroyed first.
        QTimer::singleShot(0, this, [this] { m_services.wifi->toggle(); });
    });

    m_menu->addSeparator();

    add(QStringLiteral("AI Cleanup"), [this, &state] {
        // Raised before the tab switch, so whatever reacts to the switch already sees the request.
        state.setRequestAI(true);
        state.setSelectedTab(AppState::Tab::Sweep);
        m_services.showMainWindow();
    });
    add(QStringLiteral("Run Doctor"), [this, &state] {
        // A counter rather than a flag: going from 3 to 4 is a change even when the Doctor tab is
        // already selected, so each choice can be noticed.
        state.setDoctorRun(state.doctorRun() + 1);
        state.setSelectedTab(AppState::Tab::Doctor);
        m_services.showMainWindow();
    });
    add(QStringLiteral("Check for Kelvo Updates…"), [this] { m_services.releases->check(true); });
    add(QStringLiteral("What’s New"), [this] { m_services.whatsNew->setShouldShow(true); });

    m_menu->addSeparator();

    add(QStringLiteral("About Kelvo"), [&state] { state.setShowAbout(true); });
    // Must come after both checkable items exist, because syncChecks uses their pointers without a
    // null check.
    syncChecks();
}

void KelvoLogoMenu::syncChecks()
{
    // Setting the marks from code emits no signals from the two actions while these blockers live.
    const QSignalBlocker a(m_keepScreenOn), b(m_wifi);
    m_keepScreenOn->setChecked(m_services.awake->enabled());
    m_wifi->setChecked(m_services.wifi->active());
}

void KelvoLogoMenu::openMenu()
{
    syncChecks();
    // Opens 4 below the button, at y = 30 for its height of 26. popup() returns at once instead of
    // waiting for a choice.
    m_menu->popup(mapToGlobal(QPoint(0, height() + 4)));
}

void KelvoLogoMenu::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const KelvoThemePalette palette = ThemeContext::shared().palette();
    // The button is no longer down once the click ends, so the menu's visibility keeps the disc
    // painted while it is open.
    if (isDown() || m_menu->isVisible()) {
        QPainterPath pressed;
        pressed.addEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
        p.fillPath(pressed, palette.chipFill);
    }
    // In the caption text style.
    Symbols::paint(p, QRectF(rect()), QStringLiteral("chevron.down"), palette.ink,
                   TextStyle::caption(QFont::Bold).pointSizeF());
}

} // namespace kelvo
