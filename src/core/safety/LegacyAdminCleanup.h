#pragma once

#include "platform/AppPaths.h"
#include "platform/FileSystem.h"

namespace kelvo::LegacyAdminCleanup {

// The one system-log line a failed clean-up leaves.
inline constexpr const char *kFailureLogLine = "Failed to remove legacy Kelvo credential files";

// Deletes the administrator helper's credential files that earlier releases left in
// "Kelvo/Admin" (".askpass-secret", then "askpass.sh"). Only regular files go; linked folders
// and anything else stay. Throws FileSystemError when a file cannot be deleted (the rest is not
// tried), when the folders' attributes cannot be read, or when there is no support folder.
void removeCredentials(const QString &applicationSupport = AppPaths::applicationSupport(),
                       FileSystem &fileSystem = FileSystem::system());

// The launch step: as above, and a failure becomes the system-log line; start-up goes on.
void removeCredentialsAtLaunch(const QString &applicationSupport = AppPaths::applicationSupport(),
                               FileSystem &fileSystem = FileSystem::system());

} // namespace kelvo::LegacyAdminCleanup
