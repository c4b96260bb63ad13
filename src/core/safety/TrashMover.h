#pragma once

#include "platform/ItemIdentity.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace kelvo {

// The guarded move of one user item to the Trash: only plain documents below the home
// folder's Desktop, Downloads, Documents, Pictures, Movies or Music qualify (no hidden name, no
// link, package or volume on the way), and a caller can prove that the item is still the one
// the user chose.
namespace TrashMover {

// The item's device, file number and birth time: taken when the user chooses it, compared
// again at the move.
using Identity = ItemIdentity;

// The first folders below home an item may lie in, matched exactly.
const QStringList &allowedFolders();

// The item's identity, or nothing when it does not qualify. Callers pass the user's home.
std::optional<Identity> identity(const QString &path, const QString &home);

// Moves a qualifying item (still matching `expected` when given) to the user's Trash.
// Every refusal and every failed move returns false; nothing changes unless it returns true.
bool moveToTrash(const QString &path, const std::optional<Identity> &expected = std::nullopt);

} // namespace TrashMover
} // namespace kelvo
