/*
 * Reduces the notification settings to the state a permission row shows; read() applies stateFor()
 * to the settings once their future delivers them.
 */
#include "core/permissions/NotificationPermission.h"

namespace kelvo::NotificationPermission {

NotificationPermissionState stateFor(const NotificationSettings &settings)
{
    using Authorization = NotificationSettings::Authorization;
    switch (settings.authorization) {
    case Authorization::Authorized:
        // Permission alone is not enough: with alerts switched off, the state still points to the
        // system settings.
        return settings.alertsEnabled ? NotificationPermissionState::Enabled
                                      : NotificationPermissionState::Settings;
    case Authorization::NotDetermined:
        return NotificationPermissionState::Request;
    // These share the settings state, because only an undetermined permission leads to a request.
    case Authorization::Denied:
    case Authorization::Provisional:
    case Authorization::Ephemeral:
        break;
    }
    return NotificationPermissionState::Settings;
}

QFuture<NotificationPermissionState> read(NotificationCenter &center)
{
    return center.settings().then(&stateFor);
}

} // namespace kelvo::NotificationPermission
