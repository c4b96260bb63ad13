#pragma once

#include "core/models/StartupItem.h"
#include "core/services/StartupToolLimits.h"

#include <QFuture>

namespace kelvo::StartupBackgroundToggle {

// Switches one listed startup item on (`allowed` true: it may run) or off, off the GUI thread.
// Background items of apps and the user's own launch agents go through launchctl "enable" or
// "disable" on the user's domain and count as done only when launchd's overrides then show the
// wanted state; login items go through the login-item change. Every refused request (not
// switchable, already in that state, a system or malformed label, an item that changed since
// it was listed, an agent file that no longer passes its check) fails with
// CLIError::cancelled before anything runs; an unconfirmed change with CLIError::adminRequired
// ("macOS did not confirm the change. Review Login Items in System Settings."). The item given
// is never changed; the caller rescans.
QFuture<void> setAllowed(bool allowed, const StartupItem &item,
                         const StartupToolLimits &limits = {});

} // namespace kelvo::StartupBackgroundToggle
