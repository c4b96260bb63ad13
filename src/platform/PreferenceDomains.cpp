/*
 * Hands out the machine's preference store: one PreferenceFiles built at the first call and shared
 * by every later one.
 */
#include "platform/PreferenceDomains.h"

#include "platform/PreferenceFiles.h"

namespace kelvo {

PreferenceDomains &PreferenceDomains::shared()
{
    static PreferenceFiles files;
    return files;
}

} // namespace kelvo
