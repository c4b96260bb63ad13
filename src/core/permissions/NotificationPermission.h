#pragma once

#include "platform/NotificationCenter.h"

#include <QFuture>

namespace kelvo {

// What the update-notification permission row offers: still asking, a request button,
// a link to the system settings, or a confirmation.
enum class NotificationPermissionState { Checking, Request, Settings, Enabled };

namespace NotificationPermission {

NotificationPermissionState stateFor(const NotificationSettings &settings);

// Asks the notification centre; finishes on the calling thread's event loop.
QFuture<NotificationPermissionState>
read(NotificationCenter &center = NotificationCenter::shared());

} // namespace NotificationPermission
} // namespace kelvo
