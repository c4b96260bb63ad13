#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFuture>
#include <QThread>

#include <functional>

namespace kelvo::test {

// Spins the event loop until the condition holds or the time runs out; true if it held.
inline bool waitUntil(const std::function<bool()> &condition, int timeoutMs = 10000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired()) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}

// Waits for a future while the event loop keeps running, so continuations on the
// GUI thread (and GUI-thread callbacks the work asks for) can run.
template <typename T>
bool waitForFuture(const QFuture<T> &future, int timeoutMs = 10000)
{
    return waitUntil([&] { return future.isFinished(); }, timeoutMs);
}

} // namespace kelvo::test
