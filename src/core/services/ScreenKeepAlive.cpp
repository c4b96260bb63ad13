#include "core/services/ScreenKeepAlive.h"

#include "platform/DisplaySleep.h"

#include <QMutex>
#include <QMutexLocker>

#include <optional>

namespace kelvo::ScreenKeepAlive {

namespace {

constexpr auto kAssertionName = "Kelvo Keep Screen On";

} // namespace

// The switch's state, under its own lock.
struct Switch
{
    QMutex lock;
    std::optional<quint32> assertion;
    bool asking = false; // a request is with the system
    bool wanted = false; // what the user chose last

    static Switch &shared()
    {
        static Switch s;
        return s;
    }

    void set(bool on)
    {
        bool ask = false;
        std::optional<quint32> release;
        bool held = false;
        {
            QMutexLocker locker(&lock);
            wanted = on;
            if (on && !assertion && !asking) {
                asking = true;
                ask = true;
            } else if (!on && assertion) {
                release = assertion;
                assertion.reset();
            }
            held = assertion.has_value();
        }
        if (release)
            DisplaySleep::shared().allowSleep(*release);
        observer().publish(held);
        if (ask) {
            DisplaySleep::shared().preventSleep(
                QString::fromLatin1(kAssertionName),
                [](std::optional<quint32> id) { Switch::shared().answered(id); });
        }
    }

    void answered(std::optional<quint32> id)
    {
        std::optional<quint32> release;
        bool held = false;
        bool refused = false;
        {
            QMutexLocker locker(&lock);
            asking = false;
            if (id && wanted && !assertion)
                assertion = id;
            else if (id)
                release = id; // switched off while the system was asked
            refused = !id && wanted;
            held = assertion.has_value();
        }
        if (release)
            DisplaySleep::shared().allowSleep(*release);
        observer().publish(held);
        if (refused)
            observer().reportRefusal();
    }

    bool held()
    {
        QMutexLocker locker(&lock);
        return assertion.has_value();
    }
};

void Observer::publish(bool enabled)
{
    // Announced after every call and every answer, also when nothing changed: a control that
    // asked for on and was refused is set back to off.
    m_enabled = enabled;
    emit changed();
}

Observer &observer()
{
    static Observer *instance = new Observer;
    return *instance;
}

void setEnabled(bool on)
{
    Switch::shared().set(on);
}

bool isEnabled()
{
    return Switch::shared().held();
}

} // namespace kelvo::ScreenKeepAlive
