#pragma once

#include <QDBusConnection>
#include <QException>
#include <QFuture>
#include <QHash>
#include <QObject>
#include <QPromise>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace kelvo {

// What the system allows Kelvo's notifications to do.
struct NotificationSettings
{
    enum class Authorization { NotDetermined, Denied, Authorized, Provisional, Ephemeral };
    Authorization authorization = Authorization::NotDetermined;
    bool alertsEnabled = false;
};

// One notice to deliver now: no sound, no badge; clicking it is its default action.
struct Notice
{
    QString identifier;
    QString title;
    QString body;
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

    // The service refused the notice; carries its description.
    class PostFailed : public QException
    {
    public:
        explicit PostFailed(const QString &description) : m_description(description) {}
        const QString &description() const { return m_description; }
        void raise() const override { throw *this; }
        PostFailed *clone() const override { return new PostFailed(*this); }

    private:
        QString m_description;
    };

    using ClickHandler = std::function<void(const QString &identifier)>;

    virtual ~NotificationCenter() = default;

    // Finishes on the calling thread's event loop.
    virtual QFuture<NotificationSettings> settings() = 0;
    // Asks for permission to show alerts; the answer is whether they are allowed. Fails with
    // Unavailable when there is no one to ask.
    virtual QFuture<bool> requestAuthorization() = 0;

    // Delivers the notice, replacing the one of the same identifier this process delivered
    // before. Fails with Unavailable or PostFailed. The default has no one to deliver to.
    virtual QFuture<void> post(const Notice &notice);
    // Removes the delivered notices of the identifier that this process delivered; the
    // desktop gives no way to reach those of an earlier launch.
    virtual void withdraw(const QString &identifier);

    // Called on the GUI thread with the notice's identifier when the user clicks it.
    void setClickHandler(ClickHandler handler) { m_clickHandler = std::move(handler); }

    static NotificationCenter &shared();
    // Replaces the shared centre until called again with nullptr (tests only).
    static void setSharedForTesting(NotificationCenter *center);

protected:
    void clicked(const QString &identifier) const;

private:
    ClickHandler m_clickHandler;
};

// The D-Bus implementation, on a given bus (the session bus for the shared centre). Lives on
// the GUI thread.
class DBusNotificationCenter final : public QObject, public NotificationCenter
{
    Q_OBJECT
public:
    // No bus: the session bus, looked up at the first question.
    explicit DBusNotificationCenter(std::optional<QDBusConnection> bus = std::nullopt);

    QFuture<NotificationSettings> settings() override;
    QFuture<bool> requestAuthorization() override;
    QFuture<void> post(const Notice &notice) override;
    void withdraw(const QString &identifier) override;

private slots:
    void onActionInvoked(uint id, const QString &action);

private:
    QDBusConnection &bus();
    QFuture<bool> serviceAvailable();
    void notify(const Notice &notice, bool markup, const std::shared_ptr<QPromise<void>> &promise);

    std::optional<QDBusConnection> m_bus;
    bool m_listening = false;
    // The service's number of each notice this process delivered, by identifier. Kept after the
    // notice closes: the desktop may still list it, and a later one replaces it there.
    QHash<QString, uint> m_delivered;
};

} // namespace kelvo
