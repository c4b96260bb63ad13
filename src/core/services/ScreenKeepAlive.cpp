#include "core/services/ScreenKeepAlive.h"

#include "platform/DisplaySleep.h"

#include <QMutex>
#include <QMutexLocker>

#include <optional>

namespace kelvo::ScreenKeepAlive {

namespace {

struct State
{
    QMutex lock;
    std::optional<quint32> assertion;
};

State &state()
{
    static State s;
    return s;
}

} // namespace

void Observer::publish(bool enabled)
{
    if (enabled == m_enabled)
        return;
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
    bool held = false;
    {
        State &s = state();
        QMutexLocker locker(&s.lock);
        if (on && !s.assertion) {
            s.assertion =
                DisplaySleep::shared().preventSleep(QStringLiteral("Kelvo Keep Screen On"));
        } else if (!on && s.assertion) {
            DisplaySleep::shared().allowSleep(*s.assertion);
            s.assertion.reset();
        }
        held = s.assertion.has_value();
    }
    observer().publish(held);
}

bool isEnabled()
{
    State &s = state();
    QMutexLocker locker(&s.lock);
    return s.assertion.has_value();
}

} // namespace kelvo::ScreenKeepAlive
