#pragma once

#include "platform/ItemIdentity.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// The guarded move to the user's freedesktop Trash. The item is named by a trusted folder
// (the home) and the names below it; the walk opens one folder at a time without following a
// link, and the move renames the item from the folder it holds open, so no folder swapped for
// a link or a mount on the way can make it move anything but the item it checked.
namespace kelvo::Trash {

// The user's freedesktop Trash folder (in the data folder, "Trash").
QString homeLocation();

// Whether a package folder (an app bundle and the like) may be on the way or be the item.
enum class Packages { Allowed, Refused };

// The identity of the item `pieces` below `base` (folder names from base down, the item
// last), when every folder on the way and the item lie on base's own mount (no volume or
// mount point below base), the item is a regular file or a folder, and with Packages::Refused
// no folder on the way nor the item is a package. Nothing otherwise.
std::optional<ItemIdentity> identity(const QString &base, const QStringList &pieces,
                                     Packages packages);

// Moves that item into the Trash's "files" folder, with its ".trashinfo" (original path and
// deletion date) written first, when it qualifies as above, still has `expected` when one is
// given, and the Trash is on the same mount. False for every refusal and failure, and then
// nothing has moved.
bool moveToTrash(const QString &base, const QStringList &pieces, Packages packages,
                 const std::optional<ItemIdentity> &expected);

// For tests: called during a move once the item is checked (Checked), and again once it is
// checked a second time just before the rename (Verified).
enum class MoveStage { Checked, Verified };
void setMoveStageHookForTesting(std::function<void(MoveStage)> hook);

} // namespace kelvo::Trash
