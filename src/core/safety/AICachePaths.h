#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace kelvo {

// Which paths the AI clean-up may move to the Trash: an AI product's folder (its name holds an
// AI product name as a whole word) inside the user's Library, in Caches, in Logs, or in one of
// its cache folders under Application Support, with no link on the way. Models and other data
// of those products never qualify.
namespace AICachePaths {

// The folders under a product's Application Support folder that hold only caches.
const QStringList &cacheFolderNames();

// The rules that depend on the text of the path alone.
bool qualifiesByName(const QString &path, const QString &home);

// "<device>-<inode>" for a qualifying existing file or folder; nothing for any other path.
std::optional<QString> identity(const QString &path, const QString &home);

} // namespace AICachePaths
} // namespace kelvo
