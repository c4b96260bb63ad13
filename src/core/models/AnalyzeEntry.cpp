/*
 * Hashes an entry by handing it and the caller's seed to hashFields.
 */
#include "core/models/AnalyzeEntry.h"

#include "core/models/HashSupport.h"

namespace kelvo {

size_t qHash(const AnalyzeEntry &entry, size_t seed)
{
    return hashFields(entry, seed);
}

} // namespace kelvo
