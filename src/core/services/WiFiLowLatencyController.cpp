/*
 * Keeps one ping child running against the local router and ties its life to the route it was
 * started for. toggle() checks the route, asks, checks again and launches; the started signal
 * records the route and starts the watchdog, which calls stop() once the process or the route no
 * longer matches. m_worker names the current process from launch() on, while m_active turns true
 * only when it has started. Handlers compare against m_worker, so signals from an earlier process
 * change nothing.
 */
#include "core/services/WiFiLowLatencyController.h"

#include "platform/DefaultRoute.h"
#include "platform/IPv4Address.h"
#include "platform/SystemTools.h"
#include "platform/WirelessInterface.h"

#include <QCoreApplication>

namespace kelvo {

WiFiLowLatencyController &WiFiLowLatencyController::shared()
{
    // Owned by the application, so a ping still running when Kelvo ends goes with it.
    static WiFiLowLatencyController *instance =
        new WiFiLowLatencyController(QCoreApplication::instance());
    return *instance;
}

WiFiLowLatencyController::WiFiLowLatencyController(QObject *parent) : QObject(parent)
{
}

WiFiLowLatencyController::~WiFiLowLatencyController()
{
    // The child processes are deleted with this object: QProcess kills and reaps each one.
    stop();
}

std::optional<QString> WiFiLowLatencyController::privateRouter(const QString &text)
{
    const std::optional<quint32> address = IPv4Address::parse(text);
    if (!address)
        return std::nullopt;
    const quint32 a = *address;
    const bool isPrivate = (a & 0xFF000000u) == 0x0A000000u     // 10/8
                           || (a & 0xFFF00000u) == 0xAC100000u  // 172.16/12
                           || (a & 0xFFFF0000u) == 0xC0A80000u; // 192.168/16
    if (!isPrivate)
        return std::nullopt;
    return IPv4Address::text(a);
}

std::optional<WiFiLowLatencyController::Route> WiFiLowLatencyController::route()
{
    const std::optional<QString> wifi = WirelessInterface::first();
    if (!wifi)
        return std::nullopt;
    const std::optional<DefaultRoute> primary = DefaultRoute::ipv4();
    // Wi-Fi may be connected while another interface carries the default route; pinging its router
    // would then not be wanted, so this gives nothing.
    if (!primary || primary->interface != *wifi || primary->gateway == 0)
        return std::nullopt;
    const std::optional<QString> router =
        privateRouter(IPv4Address::fromNetworkOrder(primary->gateway));
    if (!router)
        return std::nullopt;
    return Route{*wifi, *router};
}

void WiFiLowLatencyController::toggle()
{
    // A ping launched but not yet reported as started counts too, so a second toggle cancels it
    // instead of launching another.
    if (m_active || m_worker) {
        stop();
        return;
    }
    const QString title = QString::fromUtf8(kTitle);
    const std::optional<Route> shown = route();
    if (!shown) {
        if (m_alert)
            m_alert(title, QString::fromUtf8(kNoRouteMessage));
        return;
    }
    // Without a confirm callback the tool does not start.
    if (!m_confirm || !m_confirm(title, QString::fromUtf8(kStartMessage)))
        return;
    // The network may have changed while the question was open.
    const std::optional<Route> confirmed = route();
    if (!confirmed || *confirmed != *shown)
        return;
    launch(*confirmed);
}

void WiFiLowLatencyController::launch(const Route &route)
{
    auto *process = new QProcess(this);
    process->setProgram(SystemTools::path(QString::fromLatin1(kPing)));
    // Numeric, quiet, 1800 echo requests with a deadline of 1800 seconds ("-w" here; "-t" sets
    // the time to live on this system's ping).
    process->setArguments({QStringLiteral("-n"), QStringLiteral("-q"), QStringLiteral("-c"),
                           QStringLiteral("1800"), QStringLiteral("-w"), QStringLiteral("1800"),
                           route.router});
    // Nothing here reads the output, so it is discarded instead of piling up in QProcess's
    // buffers.
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    process->setInputChannelMode(QProcess::ForwardedInputChannel);
    // Set before start(), because both handlers below ignore a process that is not the current
    // one.
    m_worker = process;
    connect(process, &QProcess::started, this, [this, process, route] {
        if (m_worker != process)
            return;
        m_confirmed = route;
        m_timer = new QTimer(this);
        m_timer->setInterval(kWatchdogMs);
        connect(m_timer, &QTimer::timeout, this, &WiFiLowLatencyController::watch);
        m_timer->start();
        setActive(true);
    });
    connect(process, &QProcess::errorOccurred, this, [this, process](QProcess::ProcessError e) {
        // Other errors, such as a crash, are left to the watchdog's next tick.
        if (e != QProcess::FailedToStart || m_worker != process)
            return;
        const QString reason = process->errorString();
        // Cleared before the alert, which blocks until closed; a toggle meanwhile must not find a
        // dead worker.
        m_worker = nullptr;
        process->deleteLater();
        if (m_alert)
            m_alert(QString::fromUtf8(kTitle), reason);
    });
    process->start();
}

void WiFiLowLatencyController::watch()
{
    // The only place that notices the ping's end.
    const bool running = m_worker && m_worker->state() == QProcess::Running;
    // A lost route is an empty optional, which differs from the confirmed one and so stops the
    // tool as well.
    if (!running || route() != m_confirmed)
        stop();
}

void WiFiLowLatencyController::retire(QProcess *process)
{
    // Cut off first, so a ping on its way out can no longer reach this controller or disturb a
    // newer one.
    disconnect(process, nullptr, this, nullptr);
    // An ended process emits no further finished signal, so its deletion is scheduled here.
    if (process->state() == QProcess::NotRunning) {
        process->deleteLater();
        return;
    }
    connect(process, &QProcess::finished, process, &QObject::deleteLater);
    // A process stopped while still starting may fail to start, and then finished never comes.
    connect(process, &QProcess::errorOccurred, process, [process](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart)
            process->deleteLater();
    });
    process->terminate();
    // With the process as context, the call is dropped if it has been deleted before the delay is
    // over.
    QTimer::singleShot(kKillAfterMs, process, [process] {
        if (process->state() != QProcess::NotRunning)
            process->kill();
    });
}

void WiFiLowLatencyController::stop()
{
    if (m_timer) {
        m_timer->stop();
        // stop() can run inside this timer's own timeout signal, by way of watch(), so the timer
        // must not be deleted directly.
        m_timer->deleteLater();
        m_timer = nullptr;
    }
    if (m_worker)
        retire(m_worker);
    m_worker = nullptr;
    m_confirmed.reset();
    setActive(false);
}

void WiFiLowLatencyController::setActive(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    emit changed();
}

} // namespace kelvo
