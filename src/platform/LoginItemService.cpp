/*
 * Hands out the app's autostart login item unless a test has set a replacement; the first
 * mainApp() call needs the QCoreApplication to exist, because the item takes its path.
 */
#include "platform/LoginItemService.h"

#include "platform/AutostartLoginItem.h"

#include <QCoreApplication>

namespace kelvo {
namespace {

LoginItemService *&replacement()
{
    static LoginItemService *service = nullptr;
    return service;
}

} // namespace

LoginItemService &LoginItemService::mainApp()
{
    static AutostartLoginItem autostart(QCoreApplication::applicationFilePath());
    LoginItemService *service = replacement();
    return service ? *service : autostart;
}

void LoginItemService::setMainAppForTesting(LoginItemService *service)
{
    replacement() = service;
}

} // namespace kelvo
