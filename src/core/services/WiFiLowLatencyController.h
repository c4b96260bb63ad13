#pragma once

#include <QObject>

#include <functional>

namespace kelvo {

// The Wi-Fi low-latency quick tool: while active, a ping of the local router keeps Wi-Fi awake.
// Finding the Wi-Fi route and running the ping are not part of this build yet, so the tool
// never finds a suitable route: choosing it explains what it needs and it stays inactive.
class WiFiLowLatencyController : public QObject
{
    Q_OBJECT
public:
    static constexpr const char *kTitle = "WiFi Low Latency";
    static constexpr const char *kNoRouteMessage =
        "Connect to Wi-Fi with a private IPv4 router as your primary connection.";

    // Shows an alert with one OK button and returns when it is closed.
    using Alert = std::function<void(const QString &title, const QString &message)>;

    static WiFiLowLatencyController &shared();
    explicit WiFiLowLatencyController(QObject *parent = nullptr) : QObject(parent) {}

    bool active() const { return m_active; }
    // Stops the tool when it runs; otherwise asks to start it (here: explains, stays off).
    void toggle();
    // Safe when nothing runs.
    void stop();

    void setAlert(Alert alert) { m_alert = std::move(alert); }
    bool hasAlert() const { return bool(m_alert); }

signals:
    void changed();

protected:
    // For the tool's runner (and tests): publishes the running state.
    void setActive(bool active);

private:
    bool m_active = false;
    Alert m_alert;
};

} // namespace kelvo
