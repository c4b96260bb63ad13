#pragma once

#include <QString>

namespace kelvo {

// Kelvo's own login item: whether the desktop opens Kelvo when the user logs in. Tests put a
// fake in place of the one for this app. On this desktop it is an XDG autostart entry
// (AutostartLoginItem); approval is never required here.
class LoginItemService
{
public:
    enum class Status { NotRegistered, Enabled, RequiresApproval, NotFound };

    virtual ~LoginItemService() = default;

    virtual Status status() = 0;
    // Open Kelvo at login from now on. Throws FileSystemError with the reason when it cannot.
    virtual void registerItem() = 0;
    // Stop opening Kelvo at login; done when it was not registered. Throws FileSystemError.
    virtual void unregisterItem() = 0;

    // The service for the running app.
    static LoginItemService &mainApp();
    // Replaces the app's service until called again with nullptr (tests only).
    static void setMainAppForTesting(LoginItemService *service);
};

} // namespace kelvo
