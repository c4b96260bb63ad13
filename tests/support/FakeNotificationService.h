#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

namespace kelvo::test {

// A desktop notification service (org.freedesktop.Notifications) on a test bus connection:
// records what it is asked, numbers the notices from 1, and can click one.
class FakeNotificationService : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Notified
    {
        QString appName;
        uint replaces = 0;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
        uint id = 0;
    };

    explicit FakeNotificationService(QDBusConnection connection,
                                     QStringList capabilities = {QStringLiteral("body"),
                                                                 QStringLiteral("actions")});
    ~FakeNotificationService() override;

    bool registered() const { return m_registered; }

    QList<Notified> notified;
    QList<uint> closed;
    // While set, Notify answers with an error.
    bool refuse = false;

    // The user acts on the notice (the "default" action is a click).
    void invoke(uint id, const QString &action = QStringLiteral("default"));

public slots:
    QStringList GetCapabilities();
    uint Notify(const QString &appName, uint replacesId, const QString &appIcon,
                const QString &summary, const QString &body, const QStringList &actions,
                const QVariantMap &hints, int expireTimeout);
    void CloseNotification(uint id);

private:
    QDBusConnection m_connection;
    QStringList m_capabilities;
    bool m_registered = false;
    uint m_next = 1;
};

} // namespace kelvo::test
