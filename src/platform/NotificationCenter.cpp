#include "platform/NotificationCenter.h"

#include <QDBusConnectionInterface>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QPromise>

#include <memory>

namespace kelvo {
namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");

NotificationCenter *& override()
{
    static NotificationCenter *center = nullptr;
    return center;
}

template <typename T> QFuture<T> ready(T value)
{
    QPromise<T> promise;
    promise.start();
    promise.addResult(std::move(value));
    promise.finish();
    return promise.future();
}

// Calls the bus daemon and hands the reply to `handle` once it arrives.
void askBus(const QDBusConnection &bus, const QString &method, const QVariant &argument,
            std::function<void(const QDBusMessage &)> handle)
{
    QDBusMessage message = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), method);
    if (argument.isValid()) {
        message << argument;
    }
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(message));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished,
                     [handle = std::move(handle)](QDBusPendingCallWatcher *call) {
                         handle(call->reply());
                         call->deleteLater();
                     });
}

} // namespace

NotificationCenter &NotificationCenter::shared()
{
    static DBusNotificationCenter session;
    NotificationCenter *replacement = override();
    return replacement ? *replacement : session;
}

void NotificationCenter::setSharedForTesting(NotificationCenter *center)
{
    override() = center;
}

DBusNotificationCenter::DBusNotificationCenter(std::optional<QDBusConnection> bus)
    : m_bus(std::move(bus))
{
}

QFuture<bool> DBusNotificationCenter::serviceAvailable()
{
    if (!m_bus) {
        m_bus = QDBusConnection::sessionBus();
    }
    if (!m_bus->isConnected()) {
        return ready(false);
    }
    auto promise = std::make_shared<QPromise<bool>>();
    promise->start();
    QFuture<bool> future = promise->future();
    const QDBusConnection bus = *m_bus;
    auto answer = [promise](bool available) {
        promise->addResult(available);
        promise->finish();
    };
    // A running server, or one the bus starts on demand.
    askBus(bus, QStringLiteral("NameHasOwner"), kService, [bus, answer](const QDBusMessage &reply) {
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() &&
            reply.arguments().constFirst().toBool()) {
            answer(true);
            return;
        }
        askBus(bus, QStringLiteral("ListActivatableNames"), QVariant(),
               [answer](const QDBusMessage &names) {
                   answer(names.type() == QDBusMessage::ReplyMessage &&
                          !names.arguments().isEmpty() &&
                          names.arguments().constFirst().toStringList().contains(kService));
               });
    });
    return future;
}

QFuture<NotificationSettings> DBusNotificationCenter::settings()
{
    return serviceAvailable().then([](bool available) {
        NotificationSettings settings;
        if (available) {
            settings.authorization = NotificationSettings::Authorization::Authorized;
            settings.alertsEnabled = true;
        }
        return settings;
    });
}

QFuture<bool> DBusNotificationCenter::requestAuthorization()
{
    return serviceAvailable().then([](bool available) {
        if (!available) {
            throw NotificationCenter::Unavailable();
        }
        return true;
    });
}

} // namespace kelvo
