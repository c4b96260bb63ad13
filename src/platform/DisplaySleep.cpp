/*
 * Keeps the display awake through the session's screen saver over D-Bus. Inhibit is sent
 * asynchronously and its reply carries a number; nothing here stores it, so the caller must keep
 * it and hand it back to end the inhibition. The shared object can be replaced, and the session
 * bus is looked up at each request unless a connection was given.
 */
#include "platform/DisplaySleep.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>

namespace kelvo {

namespace {

constexpr int kCallTimeoutMs = 2000;

DisplaySleep *&replacement()
{
    static DisplaySleep *facility = nullptr;
    return facility;
}

} // namespace

DisplaySleep &DisplaySleep::shared()
{
    static ScreenSaverDisplaySleep system;
    DisplaySleep *r = replacement();
    return r ? *r : system;
}

void DisplaySleep::setSharedForTesting(DisplaySleep *facility)
{
    // The pointer is not owned: the object must stay alive until it is replaced or reset.
    replacement() = facility;
}

ScreenSaverDisplaySleep::ScreenSaverDisplaySleep(std::optional<QDBusConnection> bus)
    : m_bus(std::move(bus))
{
}

QDBusConnection ScreenSaverDisplaySleep::bus() const
{
    return m_bus ? *m_bus : QDBusConnection::sessionBus();
}

void ScreenSaverDisplaySleep::preventSleep(const QString &name, Answer answer)
{
    QDBusConnection connection = bus();
    if (!connection.isConnected()) {
        // The answer runs before this function returns here, so callers must cope with both
        // orders.
        answer(std::nullopt);
        return;
    }
    QDBusMessage call =
        QDBusMessage::createMethodCall(QLatin1String(kService), QLatin1String(kPath),
                                       QLatin1String(kInterface), QStringLiteral("Inhibit"));
    const QString app = QCoreApplication::applicationName().isEmpty()
                            ? QStringLiteral("Kelvo")
                            : QCoreApplication::applicationName();
    call << app << name;
    // A screen saver that is slow to answer must not hold up the interface.
    auto *watcher = new QDBusPendingCallWatcher(connection.asyncCall(call, kCallTimeoutMs));
    // The watcher is its own context and deletes itself when finished, so the answer is called
    // even if the requester is gone by then; whatever it captures must still be valid.
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished,
                     [answer = std::move(answer)](QDBusPendingCallWatcher *pending) {
                         pending->deleteLater();
                         const QDBusMessage reply = pending->reply();
                         // A timeout or a missing service arrives as an error message and counts
                         // as a refusal, as does a reply without arguments.
                         if (reply.type() != QDBusMessage::ReplyMessage ||
                             reply.arguments().isEmpty()) {
                             answer(std::nullopt);
                             return;
                         }
                         bool ok = false;
                         const quint32 cookie = reply.arguments().constFirst().toUInt(&ok);
                         answer(ok ? std::optional<quint32>(cookie) : std::nullopt);
                     });
}

void ScreenSaverDisplaySleep::allowSleep(quint32 id)
{
    QDBusConnection connection = bus();
    if (!connection.isConnected())
        return;
    QDBusMessage call =
        QDBusMessage::createMethodCall(QLatin1String(kService), QLatin1String(kPath),
                                       QLatin1String(kInterface), QStringLiteral("UnInhibit"));
    // The id goes out as an unsigned 32-bit value, the type UnInhibit takes; another integer type
    // would change the call's signature.
    call << id;
    // Nothing to wait for; the screen saver also lets go when Kelvo leaves the bus.
    connection.send(call);
}

} // namespace kelvo
