#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace kelvo {

// The guarded move of one user item to the Trash: only plain documents below the home
// folder's Desktop, Downloads, Documents, Pictures, Movies or Music qualify, and a caller can
// prove that the item is still the one the user chose.
namespace TrashMover {

struct Identity
{
    quint64 device = 0; // the file-system number of the volume that holds the item
    quint64 inode = 0;  // the item's file number on that volume

    friend bool operator==(const Identity &, const Identity &) = default;
};

// The first folders below home an item may lie in, matched exactly.
const QStringList &allowedFolders();

// The item's identity, or nothing when it does not qualify. Callers pass the user's home.
std::optional<Identity> identity(const QString &path, const QString &home);

// Moves a qualifying item (still matching `expected` when given) to the user's Trash.
// Every refusal and every failed move returns false; nothing changes unless it returns true.
bool moveToTrash(const QString &path, const std::optional<Identity> &expected = std::nullopt);

} // namespace TrashMover
} // namespace kelvo
