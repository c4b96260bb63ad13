/*
 * Hashes an update over the same fields its defaulted equality compares, passing the seed through
 * each step, so equal items hash alike.
 */
#include "core/models/AppUpdateItem.h"

#include "core/models/HashSupport.h"

namespace kelvo {

size_t qHash(const AppUpdateItem &item, size_t seed)
{
    seed = qHashMulti(seed, item.id, item.name, item.version, item.latest, rawValue(item.source));
    seed = hashOptional(item.downloadURL, seed);
    seed = hashOptional(item.appPath, seed);
    return qHashMulti(seed, item.isCask, item.pinned);
}

} // namespace kelvo
