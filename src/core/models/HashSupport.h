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

template <typename T> size_t hashField(const T &value, size_t seed)
{
    return qHash(value, seed);
}
template <typename T> size_t hashField(const std::optional<T> &value, size_t seed)
{
    return hashOptional(value, seed);
}

// Every field of a record that lists its fields (see JsonReader::decodeFields), in that order.
template <typename Record> size_t hashFields(const Record &record, size_t seed)
{
    Record::fields(record,
                   [&seed](const auto &, const auto &field) { seed = hashField(field, seed); });
    return seed;
}

} // namespace kelvo
