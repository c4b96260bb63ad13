#pragma once

#include <QString>

namespace kelvo::AppPaths {

// The user's Application Support folder (on Linux the generic data folder), not created.
// Empty when the system cannot name one.
QString applicationSupport();

// Kelvo's own folder inside it ("…/Kelvo"), not created. Empty when there is no such folder.
QString kelvoFolder();

// The current user's home folder.
QString home();

} // namespace kelvo::AppPaths
