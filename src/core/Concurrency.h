#pragma once

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <QThreadPool>

namespace kelvo::pools {

// Child-process runs and other long blocking work; large, so long runs never queue behind each
// other.
QThreadPool *userInitiated();
// File scans and other background reads.
QThreadPool *utility();

} // namespace kelvo::pools

namespace kelvo {

// Hands the finished future to `done` on the GUI thread while `owner` lives. Qt 6.4's
// then(context, …) asserts when its context is destroyed before the work ends; a watcher owned
// by `owner` simply goes with it.
template <typename T, typename Done>
void whenFinished(QObject *owner, const QFuture<T> &future, Done done)
{
    auto *watcher = new QFutureWatcher<T>(owner);
    QObject::connect(watcher, &QFutureWatcherBase::finished, owner,
                     [watcher, done = std::move(done)] {
                         watcher->deleteLater();
                         done(watcher->future());
                     });
    watcher->setFuture(future);
}

// A failure (an exception inside the future) leaves it cancelled and without a result.
template <typename T> bool succeeded(const QFuture<T> &future)
{
    return !future.isCanceled() && future.resultCount() > 0;
}

// The future's value once it has finished, or `fallback` when it failed or was cancelled.
template <typename T> T resultOr(QFuture<T> future, T fallback)
{
    try {
        future.waitForFinished();
    } catch (...) {
        return fallback;
    }
    return succeeded(future) ? future.result() : fallback;
}

} // namespace kelvo
