#pragma once

#include <QHashFunctions>

#include <optional>

namespace kelvo {

// Our records' qHash overloads live here; keep Qt's own ones visible beside them.
using ::qHash;

// An optional counts whether it is present and, when it is, its value; so an absent value and
// a present default value hash differently, as they compare differently.
template <typename T> size_t hashOptional(const std::optional<T> &value, size_t seed)
{
    return value ? qHashMulti(seed, true, *value) : qHash(false, seed);
}

} // namespace kelvo
