#pragma once

#include <QObject>
#include <QTimer>

#include <chrono>

class QSocketNotifier;

namespace kelvo {

// A one-shot timer on the continuous clock (CLOCK_BOOTTIME through a timerfd), which keeps
// counting while the machine sleeps; a QTimer's monotonic clock stops then. Fires on the
// thread that owns it.
class ContinuousTimer : public QObject
{
    Q_OBJECT
public:
    explicit ContinuousTimer(QObject *parent = nullptr);
    ~ContinuousTimer() override;

    // Fires once, `interval` from now; starting again restarts it.
    void start(std::chrono::milliseconds interval);
    void stop();
    bool isActive() const { return m_active; }

signals:
    void timeout();

private:
    void fire();

    int m_fd = -1;
    QSocketNotifier *m_notifier = nullptr;
    // Only when the kernel gives no timerfd.
    QTimer m_fallback;
    bool m_active = false;
};

} // namespace kelvo
