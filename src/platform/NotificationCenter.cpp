/*
 * Shows notices through the desktop's notification service on the session bus and reports clicks
 * on them. Calls do not block: each public request returns a future that a later bus reply
 * completes or fails. Posting takes two steps, first asking the service what it can do, then
 * sending the notice with its text prepared accordingly. The id the service returns is kept in
 * m_delivered under the notice's identifier, and that map is what later replaces, withdraws or
 * recognises a clicked notice.
 */
#include "platform/NotificationCenter.h"

#include <QDBusConnectionInterface>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QPromise>

#include <memory>

namespace kelvo {
namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");

QDBusMessage serviceCall(const QString &method)
{
    return QDBusMessage::createMethodCall(kService, kPath, kService, method);
}

// Calls the service and hands the reply to `handle` on the context's thread.
void askService(const QDBusConnection &bus, const QDBusMessage &message, QObject *context,
                std::function<void(const QDBusMessage &)> handle)
{
    // The context is both parent and receiver, so once it is destroyed the handler no longer runs.
    // A promise held only by that handler is then destroyed too, which cancels its future.
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(message), context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context,
                     [handle = std::move(handle)](QDBusPendingCallWatcher *call) {
                         handle(call->reply());
                         call->deleteLater();
                     });
}

void fail(QPromise<void> &promise, const QException &error)
{
    // The exception has to be set before finish(), because a finished future takes no further
    // result or error.
    promise.setException(error);
    promise.finish();
}

NotificationCenter *& override()
{
    static NotificationCenter *center = nullptr;
    return center;
}

// A future that is already finished, for answers known without asking the bus.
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
    // There is no parent or context here: the handler runs even if the asking object is gone, so
    // it must own what it uses. The watcher deletes itself after the reply.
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

// The base class can show nothing, so posting fails at once with Unavailable through the future;
// nothing is thrown at the caller.
QFuture<void> NotificationCenter::post(const Notice &)
{
    QPromise<void> promise;
    promise.start();
    promise.setException(Unavailable());
    promise.finish();
    return promise.future();
}

void NotificationCenter::withdraw(const QString &)
{
}

void NotificationCenter::clicked(const QString &identifier) const
{
    if (m_clickHandler) {
        m_clickHandler(identifier);
    }
}

DBusNotificationCenter::DBusNotificationCenter(std::optional<QDBusConnection> bus)
    : m_bus(std::move(bus))
{
}

// Each use of the connection starts here: the session bus is taken on first need, unless one was
// given to the constructor.
QDBusConnection &DBusNotificationCenter::bus()
{
    if (!m_bus) {
        m_bus = QDBusConnection::sessionBus();
    }
    // The flag keeps the click slot from being connected twice, which would report each click
    // twice. While the bus is down it stays unset, so a later call tries again.
    if (!m_listening && m_bus->isConnected()) {
        m_listening = true;
        m_bus->connect(kService, kPath, kService, QStringLiteral("ActionInvoked"), this,
                       SLOT(onActionInvoked(uint, QString)));
    }
    return *m_bus;
}

QFuture<bool> DBusNotificationCenter::serviceAvailable()
{
    if (!bus().isConnected()) {
        return ready(false);
    }
    auto promise = std::make_shared<QPromise<bool>>();
    promise->start();
    QFuture<bool> future = promise->future();
    // The bus() call above has filled m_bus. The callbacks get their own copy of the connection
    // and do not touch this object.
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
        // Reached when the name has no owner and also when the first question failed. An error
        // here counts as not available, so the promise is completed on either path.
        askBus(bus, QStringLiteral("ListActivatableNames"), QVariant(),
               [answer](const QDBusMessage &names) {
                   answer(names.type() == QDBusMessage::ReplyMessage &&
                          !names.arguments().isEmpty() &&
                          names.arguments().constFirst().toStringList().contains(kService));
               });
    });
    return future;
}

// There is no permission to query here: a reachable service counts as authorised with alerts on,
// and otherwise the settings keep their defaults.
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
            // Thrown inside the continuation, this ends up in the returned future, so callers see
            // an exception and never a false result.
            throw NotificationCenter::Unavailable();
        }
        return true;
    });
}

QFuture<void> DBusNotificationCenter::post(const Notice &notice)
{
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<void> future = promise->future();
    if (!bus().isConnected()) {
        fail(*promise, Unavailable());
        return future;
    }
    // A service that reads markup in its texts gets them escaped, so they show as written.
    askService(bus(), serviceCall(QStringLiteral("GetCapabilities")), this,
               [this, notice, promise](const QDBusMessage &reply) {
                   // If the question about capabilities fails, the texts go out unescaped and
                   // Notify is still tried; its reply then decides how the promise ends.
                   const bool markup = reply.type() == QDBusMessage::ReplyMessage &&
                                       !reply.arguments().isEmpty() &&
                                       reply.arguments().constFirst().toStringList().contains(
                                           QStringLiteral("body-markup"));
                   notify(notice, markup, promise);
               });
    return future;
}

void DBusNotificationCenter::notify(const Notice &notice, bool markup,
                                    const std::shared_ptr<QPromise<void>> &promise)
{
    QDBusMessage call = serviceCall(QStringLiteral("Notify"));
    const QVariantMap hints{{QStringLiteral("suppress-sound"), true}};
    // The argument order and types are fixed by the service's interface. The second one is the id
    // to replace, 0 for a new notice: if the first post under an identifier came back as 7, the
    // next sends 7 and updates that notice in place. The "default" action makes a click on the
    // notice arrive as ActionInvoked, and -1 leaves the display time to the server.
    call << QStringLiteral("Kelvo") << m_delivered.value(notice.identifier, 0u) << QString()
         << (markup ? notice.title.toHtmlEscaped() : notice.title)
         << (markup ? notice.body.toHtmlEscaped() : notice.body)
         << QStringList{QStringLiteral("default"), QStringLiteral("Open Kelvo")} << hints
         << int(-1);
    // Copied because the reply comes after this call has returned, when the reference to the
    // notice may no longer hold.
    const QString identifier = notice.identifier;
    askService(bus(), call, this, [this, identifier, promise](const QDBusMessage &reply) {
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
            // A service nobody provides is told apart from one that rejected the notice, whose own
            // message is passed on.
            if (reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown")) {
                fail(*promise, Unavailable());
            } else {
                fail(*promise, PostFailed(reply.errorMessage()));
            }
            return;
        }
        // The id is stored before finish(), so code continuing from the future can withdraw the
        // notice straight away.
        m_delivered.insert(identifier, reply.arguments().constFirst().toUInt());
        promise->finish();
    });
}

void DBusNotificationCenter::withdraw(const QString &identifier)
{
    const auto found = m_delivered.constFind(identifier);
    // Nothing happens for an identifier without a stored id. With the bus down the entry stays, so
    // a later call can still close the notice.
    if (found == m_delivered.constEnd() || !bus().isConnected()) {
        return;
    }
    QDBusMessage call = serviceCall(QStringLiteral("CloseNotification"));
    // The id is read before the erase, which invalidates the iterator. With the entry gone, the
    // next post under this identifier sends 0 and appears as a new notice.
    call << *found;
    m_delivered.erase(found);
    bus().asyncCall(call);
}

void DBusNotificationCenter::onActionInvoked(uint id, const QString &action)
{
    if (action != QLatin1String("default")) {
        return;
    }
    // The map is keyed by identifier, so the id is searched among its values. An id not found
    // here, such as that of another app's notice, is ignored.
    for (auto it = m_delivered.constBegin(); it != m_delivered.constEnd(); ++it) {
        if (it.value() == id) {
            clicked(it.key());
            return;
        }
    }
}

} // namespace kelvo
