#pragma once

// What every fuzz target shares: the input as Qt types, and a check that stops the run when an
// invariant breaks (libFuzzer saves the input; the corpus replay in CTest fails on it).

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <utility>

#define KELVO_FUZZ_CHECK(condition)                                                           \
    do {                                                                                      \
        if (!(condition)) {                                                                   \
            std::fprintf(stderr, "invariant failed: %s (%s:%d)\n", #condition, __FILE__,      \
                         __LINE__);                                                           \
            std::abort();                                                                     \
        }                                                                                     \
    } while (false)

namespace kelvo::fuzz {

inline QByteArray bytes(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
}

inline QString text(const uint8_t *data, size_t size) { return QString::fromUtf8(bytes(data, size)); }

// Two inputs from one: the bytes before the first NUL and the bytes after it.
inline std::pair<QByteArray, QByteArray> split(const uint8_t *data, size_t size)
{
    const QByteArray all = bytes(data, size);
    const qsizetype nul = all.indexOf('\0');
    if (nul < 0) {
        return {all, QByteArray()};
    }
    return {all.left(nul), all.mid(nul + 1)};
}

} // namespace kelvo::fuzz
