#pragma once

#include <QDBusConnection>
#include <QException>
#include <QFuture>

#include <optional>

namespace kelvo {

// What the system allows Kelvo's notifications to do.
struct NotificationSettings
{
    enum class Authorization { NotDetermined, Denied, Authorized, Provisional, Ephemeral };
    Authorization authorization = Authorization::NotDetermined;
    bool alertsEnabled = false;
};

// The desktop's notification service. Here that is the session's org.freedesktop.Notifications
// over D-Bus: when the service runs (or the bus can start it) Kelvo may show alerts; without
// a session bus or without the service nothing has been decided.
class NotificationCenter
{
public:
    // The request could not be put to the system.
    class Unavailable : public QException
    {
    public:
        void raise() const override { throw *this; }
        Unavailable *clone() const override { return new Unavailable(*this); }
    };

    virtual ~NotificationCenter() = default;

    // Finishes on the calling thread's event loop.
    virtual QFuture<NotificationSettings> settings() = 0;
    // Asks for permission to show alerts; the answer is whether they are allowed. Fails with
    // Unavailable when there is no one to ask.
    virtual QFuture<bool> requestAuthorization() = 0;

    static NotificationCenter &shared();
    // Replaces the shared centre until called again with nullptr (tests only).
    static void setSharedForTesting(NotificationCenter *center);
};

// The D-Bus implementation, on a given bus (the session bus for the shared centre).
class DBusNotificationCenter final : public NotificationCenter
{
public:
    // No bus: the session bus, looked up at the first question.
    explicit DBusNotificationCenter(std::optional<QDBusConnection> bus = std::nullopt);

    QFuture<NotificationSettings> settings() override;
    QFuture<bool> requestAuthorization() override;

private:
    QFuture<bool> serviceAvailable();

    std::optional<QDBusConnection> m_bus;
};

} // namespace kelvo
