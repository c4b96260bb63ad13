#pragma once

#include "platform/ItemIdentity.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace kelvo {

// Which paths the AI clean-up may move to the Trash: an AI product's folder (its name holds an
// AI product name as a whole word) inside the user's Library, in Caches, in Logs, or in one of
// its cache folders under Application Support, with no link and no other volume on the way. Models
// and other data of those products never qualify.
namespace AICachePaths {

// The folders under a product's Application Support folder that hold only caches.
const QStringList &cacheFolderNames();

// The rules that depend on the text of the path alone.
bool qualifiesByName(const QString &path, const QString &home);

// The identity of a qualifying existing file or folder; nothing for any other path, nor for
// one on another volume than the Library folder it is listed under.
std::optional<ItemIdentity> identity(const QString &path, const QString &home);

// Moves a qualifying item that still has the identity taken before the user's confirmation
// to the user's Trash, through the guarded move; false for every refusal and failure.
bool moveToTrash(const QString &path, const QString &home, const ItemIdentity &expected);

} // namespace AICachePaths
} // namespace kelvo
