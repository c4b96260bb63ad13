/*
 * Plays the desktop's notification service over D-Bus. Exported slots answer the client's calls
 * and store them in public lists, and invoke() sends the signal a real service emits when the user
 * picks an action. The constructor claims the service name, so tests should check registered()
 * first.
 */
#include "support/FakeNotificationService.h"

#include <QDBusMessage>

namespace kelvo::test {
namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");

} // namespace

FakeNotificationService::FakeNotificationService(QDBusConnection connection,
                                                 QStringList capabilities)
    : m_connection(std::move(connection)), m_capabilities(std::move(capabilities))
{
    // The object comes before the name, so a client that sees the name finds the object there. If
    // the first step fails, the name is not claimed.
    m_registered = m_connection.registerObject(kPath, this, QDBusConnection::ExportAllSlots) &&
                   m_connection.registerService(kService);
}

FakeNotificationService::~FakeNotificationService()
{
    m_connection.unregisterService(kService);
    m_connection.unregisterObject(kPath);
}

void FakeNotificationService::invoke(uint id, const QString &action)
{
    QDBusMessage signal =
        QDBusMessage::createSignal(kPath, kService, QStringLiteral("ActionInvoked"));
    signal << id << action;
    m_connection.send(signal);
}

QStringList FakeNotificationService::GetCapabilities()
{
    return m_capabilities;
}

uint FakeNotificationService::Notify(const QString &appName, uint replacesId, const QString &,
                                     const QString &summary, const QString &body,
                                     const QStringList &actions, const QVariantMap &hints, int)
{
    // A refused call is not recorded and uses up no id. The error is the reply, so the returned 0
    // does not reach the caller.
    if (refuse) {
        sendErrorReply(QDBusError::AccessDenied, QStringLiteral("Notifications are off"));
        return 0;
    }
    // A replacement keeps its id: a new notice gets 1, replacing 1 returns 1, and the next new one
    // gets 2.
    const uint id = replacesId != 0 ? replacesId : m_next++;
    notified << Notified{appName, replacesId, summary, body, actions, hints, id};
    return id;
}

void FakeNotificationService::CloseNotification(uint id)
{
    closed << id;
}

} // namespace kelvo::test
