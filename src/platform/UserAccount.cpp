/*
 * Reads the process's real user id from the operating system.
 */
#include "platform/UserAccount.h"

#include <unistd.h>

namespace kelvo::UserAccount {

quint32 realUserId()
{
    return static_cast<quint32>(::getuid());
}

} // namespace kelvo::UserAccount
