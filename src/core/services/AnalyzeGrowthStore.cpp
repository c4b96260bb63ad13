#include "core/services/AnalyzeGrowthStore.h"

#include "core/models/EntryPathIndex.h"

#include <algorithm>
#include <limits>

namespace kelvo {
namespace {

// now − before, held at the 64-bit limits instead of wrapping.
qint64 difference(qint64 now, qint64 before)
{
    qint64 result = 0;
    if (__builtin_sub_overflow(now, before, &result)) {
        return now > before ? std::numeric_limits<qint64>::max()
                            : std::numeric_limits<qint64>::min();
    }
    return result;
}

} // namespace

AnalyzeGrowthStore &AnalyzeGrowthStore::shared()
{
    static AnalyzeGrowthStore store;
    return store;
}

QHash<QString, qint64> AnalyzeGrowthStore::compare(const QList<AnalyzeEntry> &entries,
                                                   const QString &key)
{
    const QList<AnalyzeEntry> previous = m_last.value(key);
    QHash<QString, qint64> changes;
    changes.reserve(std::min(previous.size(), entries.size()));
    // A folder analysed again mostly lists the same paths in the same order: then each entry's
    // earlier size stands at its own place (the last of a repeated path too).
    const bool samePaths =
        previous.size() == entries.size() &&
        std::equal(entries.cbegin(), entries.cend(), previous.cbegin(),
                   [](const AnalyzeEntry &a, const AnalyzeEntry &b) { return a.path == b.path; });
    if (samePaths) {
        for (qsizetype i = 0; i < entries.size(); ++i) {
            changes.insert(entries[i].path, difference(entries[i].size, previous[i].size));
        }
    } else if (!previous.isEmpty()) {
        EntryPathIndex before(previous);
        for (qsizetype i = 0; i < previous.size(); ++i) {
            before.insertLast(i);
        }
        for (const AnalyzeEntry &entry : entries) {
            if (const qsizetype at = before.find(entry.path); at >= 0) {
                changes.insert(entry.path, difference(entry.size, previous[at].size));
            }
        }
    }
    m_last.insert(key, entries);
    return changes;
}

} // namespace kelvo
