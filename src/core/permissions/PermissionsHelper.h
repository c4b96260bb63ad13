#pragma once

#include "platform/AppPaths.h"
#include "platform/FileSystem.h"
#include "platform/Workspace.h"

#include <QString>

#include <optional>

namespace kelvo::PermissionsHelper {

// What the Full Disk Access probe found. The raw values are shown as they stand.
enum class DiskAccess { Granted, Denied, Unknown };

QString rawValue(DiskAccess access);
// Exactly one of the three raw values, else nothing.
std::optional<DiskAccess> diskAccessFromRawValue(const QString &raw);

// Opens three protected items in the home folder (Safari's history, the Mail folder, the
// Messages database): one that opens means Granted; otherwise any permission refusal means
// Denied, and Unknown when none of them is there to refuse. Blocking; any thread.
DiskAccess diskAccess(const QString &home = AppPaths::home(),
                      FileSystem &fileSystem = FileSystem::system());

// Opens the Privacy & Security settings at the anchor ("AllFiles", "Accessibility",
// "AppBundles"), trying the settings-extension address when the first one does not open.
void openPrivacy(const QString &anchor, Workspace &workspace = Workspace::shared());

// Whether an error message reads like a refusal that App Management would lift.
bool needsAppManagement(const QString &message);

} // namespace kelvo::PermissionsHelper
