#pragma once

namespace kelvo::PrivacyGates {

// Whether the system keeps protected folders (mail, messages, browser history) from apps
// until the user grants Full Disk Access. Linux has no such gate: only file permissions limit
// what Kelvo reads, so there is nothing to grant.
bool fullDiskAccess();

} // namespace kelvo::PrivacyGates
