#include "platform/DisplaySleep.h"

#include <QCoreApplication>
#include <QDBusMessage>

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

std::optional<quint32> ScreenSaverDisplaySleep::preventSleep(const QString &name)
{
    QDBusConnection connection = bus();
    if (!connection.isConnected())
        return std::nullopt;
    QDBusMessage call =
        QDBusMessage::createMethodCall(QLatin1String(kService), QLatin1String(kPath),
                                       QLatin1String(kInterface), QStringLiteral("Inhibit"));
    const QString app = QCoreApplication::applicationName().isEmpty()
                            ? QStringLiteral("Kelvo")
                            : QCoreApplication::applicationName();
    call << app << name;
    const QDBusMessage reply = connection.call(call, QDBus::Block, kCallTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    bool ok = false;
    const quint32 cookie = reply.arguments().constFirst().toUInt(&ok);
    if (!ok)
        return std::nullopt;
    return cookie;
}

void ScreenSaverDisplaySleep::allowSleep(quint32 id)
{
    QDBusConnection connection = bus();
    if (!connection.isConnected())
        return;
    QDBusMessage call =
        QDBusMessage::createMethodCall(QLatin1String(kService), QLatin1String(kPath),
                                       QLatin1String(kInterface), QStringLiteral("UnInhibit"));
    call << id;
    connection.call(call, QDBus::Block, kCallTimeoutMs);
}

} // namespace kelvo
