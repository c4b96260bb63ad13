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

// Full Disk Access: Granted where the system has no such permission (as here), else the probe
// below. Blocking; any thread.
DiskAccess diskAccess();

// Opens three protected items in the home folder (Safari's history, the Mail folder, the
// Messages database): one that opens means Granted; otherwise any permission refusal means
// Denied, and Unknown when none of them is there to refuse. Blocking; any thread.
DiskAccess probeDiskAccess(const QString &home = AppPaths::home(),
                           FileSystem &fileSystem = FileSystem::system());

// Opens the Privacy & Security settings at the anchor ("AllFiles", "Accessibility",
// "AppBundles"), trying the settings-extension address when the first one does not open.
// False when neither address opened.
bool openPrivacy(const QString &anchor, Workspace &workspace = Workspace::shared());

// The address openPrivacy tries first, for telling the user which one did not open.
QString privacyAddress(const QString &anchor);

// Whether an error message reads like a refusal that App Management would lift.
bool needsAppManagement(const QString &message);

} // namespace kelvo::PermissionsHelper
