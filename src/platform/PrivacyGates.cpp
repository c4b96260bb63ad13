/*
 * Answers the disk access question with a constant, without asking the system.
 */
#include "platform/PrivacyGates.h"

namespace kelvo::PrivacyGates {

bool fullDiskAccess()
{
    return false;
}

} // namespace kelvo::PrivacyGates
