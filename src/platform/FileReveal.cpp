/*
 * Asks the desktop's file manager over D-Bus to show an item, and opens the enclosing folder when
 * that fails. Without a bus connection the answer is settled before reveal returns; otherwise the
 * future finishes when the reply arrives, which needs a running event loop in the calling thread.
 */
#include "platform/FileReveal.h"

#include "platform/Workspace.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QFileInfo>
#include <QPromise>
#include <QUrl>

#include <memory>

namespace kelvo {
namespace {

bool openEnclosingFolder(const QString &path)
{
    return Workspace::shared().openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
}

QFuture<bool> finished(bool value)
{
    QPromise<bool> promise;
    promise.start();
    promise.addResult(value);
    promise.finish();
    return promise.future();
}

} // namespace

QFuture<bool> FileReveal::reveal(const QString &path)
{
    return reveal(path, QDBusConnection::sessionBus());
}

QFuture<bool> FileReveal::reveal(const QString &path, const QDBusConnection &bus)
{
    if (!bus.isConnected()) {
        return finished(openEnclosingFolder(path));
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded)} << QString();

    // The lambda below holds a share of the promise, which keeps it alive after reveal returns
    // until the reply comes.
    auto promise = std::make_shared<QPromise<bool>>();
    promise->start();
    QFuture<bool> future = promise->future();
    // No file manager on the bus (none running, none it can start) answers with an error.
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished,
                     [promise, path](QDBusPendingCallWatcher *reply) {
                         // The folder is tried only when the call failed, and both outcomes finish
                         // the promise, so a waiting caller is not left hanging.
                         const bool shown = !reply->isError() || openEnclosingFolder(path);
                         promise->addResult(shown);
                         promise->finish();
                         reply->deleteLater();
                     });
    return future;
}

} // namespace kelvo
