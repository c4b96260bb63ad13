#pragma once

#include <QObject>

namespace kelvo {

// The keep-screen-awake switch: one display-sleep assertion, held while the switch is on. A
// refusal by the system leaves it off, and the observer says it was refused so the interface
// can explain why. Never stored: every launch starts off.
namespace ScreenKeepAlive {

// What views show: `enabled` is true exactly while the assertion is held. changed() follows
// every setEnabled() and every answer of the system, also when the flag stayed the same.
class Observer : public QObject
{
    Q_OBJECT
public:
    bool enabled() const { return m_enabled; }

signals:
    void changed();
    // The system refused the assertion the user asked for.
    void refused();

private:
    friend struct Switch;
    void publish(bool enabled);
    void reportRefusal() { emit refused(); }
    bool m_enabled = false;
};

// GUI thread. true: ask for the assertion while none is held or asked for; false: release the
// held one (or the one still being asked for, once the system grants it). Returns at once; the
// observer says when the assertion is held.
void setEnabled(bool on);
// The held flag, read under the switch's lock.
bool isEnabled();
Observer &observer();

} // namespace ScreenKeepAlive
} // namespace kelvo
