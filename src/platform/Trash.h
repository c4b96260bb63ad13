#pragma once

#include <QString>

namespace kelvo::Trash {

// The user's freedesktop Trash folder (in the data folder, "Trash").
QString homeLocation();

// Moves the item to the user's Trash; false when it could not be moved.
bool moveToTrash(const QString &path);

} // namespace kelvo::Trash
