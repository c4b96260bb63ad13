#pragma once

#include <QString>

namespace kelvo {

// Kelvo's own login item: whether the desktop opens Kelvo when the user logs in. Tests put a
// fake in place of the one for this app.
//
// Here it is the XDG autostart entry "app.kelvo.mac.desktop" in $XDG_CONFIG_HOME/autostart
// (~/.config/autostart when unset): present and not hidden means enabled, anything else not
// registered. This desktop never asks the user to approve it.
class LoginItemService
{
public:
    enum class Status { NotRegistered, Enabled, RequiresApproval, NotFound };

    virtual ~LoginItemService() = default;

    virtual Status status() = 0;

    static LoginItemService &mainApp();
    // Replaces the app's service until called again with nullptr (tests only).
    static void setMainAppForTesting(LoginItemService *service);

    // Where this desktop's autostart entry for Kelvo lives.
    static QString autostartEntryPath();
};

} // namespace kelvo
