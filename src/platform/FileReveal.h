#pragma once

#include <QDBusConnection>
#include <QFuture>
#include <QString>

namespace kelvo::FileReveal {

// Shows the item selected in a file manager window: the desktop file manager's
// org.freedesktop.FileManager1 "ShowItems" where the session bus offers it, else the folder
// that holds the item, opened through the workspace. The result, on the calling thread's event
// loop, is whether either way was accepted.
QFuture<bool> reveal(const QString &path);

// As above on a given bus (tests use a private one).
QFuture<bool> reveal(const QString &path, const QDBusConnection &bus);

} // namespace kelvo::FileReveal
