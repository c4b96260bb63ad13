#pragma once

#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QString>
#include <QTimer>

#include <functional>
#include <optional>

namespace kelvo {

// The Wi-Fi low-latency quick tool: after a confirmation it pings the local router once a
// second for up to 30 minutes, which keeps the Wi-Fi link from dozing. It works only while
// Wi-Fi carries the default IPv4 route to a router with a private address, and stops as soon
// as the ping ends or that route changes (a 2-second watchdog). GUI thread only.
class WiFiLowLatencyController : public QObject
{
    Q_OBJECT
public:
    static constexpr const char *kTitle = "WiFi Low Latency";
    static constexpr const char *kNoRouteMessage =
        "Connect to Wi-Fi with a private IPv4 router as your primary connection.";
    static constexpr const char *kStartMessage =
        "For 30 minutes Kelvo will ping your local router once a second to help keep Wi-Fi "
        "awake. This can increase battery use. Latency improvement depends on your router. "
        "Choose this option again to stop.";
    static constexpr const char *kStartButton = "Start";
    static constexpr const char *kCancelButton = "Cancel";
    // Run through the system-tools table.
    static constexpr const char *kPing = "/sbin/ping";
    static constexpr int kWatchdogMs = 2000;
    // A ping that ignores the polite request is killed this much later.
    static constexpr int kKillAfterMs = 2000;

    // Shows an alert with one OK button and returns when it is closed.
    using Alert = std::function<void(const QString &title, const QString &message)>;
    // Asks with "Start" then "Cancel"; true for "Start".
    using Confirm = std::function<bool(const QString &title, const QString &message)>;

    // The Wi-Fi interface and its router in canonical dotted form.
    struct Route
    {
        QString interface;
        QString router;
        bool operator==(const Route &) const = default;
    };

    static WiFiLowLatencyController &shared();
    explicit WiFiLowLatencyController(QObject *parent = nullptr);
    ~WiFiLowLatencyController() override;

    // The Wi-Fi interface (the first wireless one) when it carries the default IPv4 route and
    // that route's router is private; nothing otherwise.
    static std::optional<Route> route();
    // The router's canonical text when `text` is exactly four decimal parts (no short forms,
    // no hexadecimal, no blanks) of an address in 10/8, 172.16/12 or 192.168/16.
    static std::optional<QString> privateRouter(const QString &text);

    bool active() const { return m_active; }
    // Stops the tool when it runs; otherwise explains or asks, and starts it after "Start".
    void toggle();
    // Stops the watchdog and asks the ping to end (killing it 2 seconds later if it is still
    // there). Safe when nothing runs.
    void stop();

    void setAlert(Alert alert) { m_alert = std::move(alert); }
    bool hasAlert() const { return bool(m_alert); }
    void setConfirm(Confirm confirm) { m_confirm = std::move(confirm); }
    bool hasConfirm() const { return bool(m_confirm); }

    // The running ping; null while idle (tests read its pid).
    const QProcess *worker() const { return m_worker; }

signals:
    void changed();

protected:
    // Publishes the running state.
    void setActive(bool active);

private:
    void launch(const Route &route);
    void watch();
    void retire(QProcess *process);

    bool m_active = false;
    QPointer<QProcess> m_worker;
    QTimer *m_timer = nullptr;
    std::optional<Route> m_confirmed;
    Alert m_alert;
    Confirm m_confirm;
};

} // namespace kelvo
