/*
 * Waits on a timerfd through the event loop, or on a QTimer when the kernel gives no descriptor.
 * The constructor makes that choice once, and the sign of m_fd tells the later calls which of the
 * two to use.
 */
#include "platform/ContinuousTimer.h"

#include <QSocketNotifier>

#include <cstdint>
#include <sys/timerfd.h>
#include <unistd.h>

namespace kelvo {

ContinuousTimer::ContinuousTimer(QObject *parent) : QObject(parent)
{
    m_fd = ::timerfd_create(CLOCK_BOOTTIME, TFD_NONBLOCK | TFD_CLOEXEC);
    if (m_fd >= 0) {
        m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, [this] {
            std::uint64_t expirations = 0;
            // Reading resets the expiry count, without which the notifier would keep firing. After
            // a stop or restart in the meantime the non-blocking read finds nothing, and the stale
            // wake-up is dropped.
            if (::read(m_fd, &expirations, sizeof expirations) == sizeof expirations) {
                fire();
            }
        });
    } else {
        m_fallback.setSingleShot(true);
        m_fallback.setTimerType(Qt::PreciseTimer);
        connect(&m_fallback, &QTimer::timeout, this, &ContinuousTimer::fire);
    }
}

ContinuousTimer::~ContinuousTimer()
{
    if (m_fd >= 0) {
        // The notifier goes first, so it never watches a closed descriptor.
        delete m_notifier;
        ::close(m_fd);
    }
}

void ContinuousTimer::start(std::chrono::milliseconds interval)
{
    m_active = true;
    if (m_fd < 0) {
        m_fallback.start(interval);
        return;
    }
    // A zero value would disarm the timer: the shortest wait is one nanosecond.
    const long long ns = std::max<long long>(1, interval.count() * 1000000LL);
    // The interval part stays zero, which makes it fire once; 1500 ms becomes 1 s and 500000000
    // ns.
    itimerspec spec{};
    spec.it_value.tv_sec = time_t(ns / 1000000000LL);
    spec.it_value.tv_nsec = long(ns % 1000000000LL);
    ::timerfd_settime(m_fd, 0, &spec, nullptr);
}

void ContinuousTimer::stop()
{
    m_active = false;
    if (m_fd < 0) {
        m_fallback.stop();
        return;
    }
    const itimerspec disarm{};
    ::timerfd_settime(m_fd, 0, &disarm, nullptr);
}

void ContinuousTimer::fire()
{
    // Cleared before the signal, so a slot that calls start() leaves the timer active.
    m_active = false;
    emit timeout();
}

} // namespace kelvo
