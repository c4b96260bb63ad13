#include "core/services/AnalyzeGrowthStore.h"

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
    const QHash<QString, qint64> previous = m_last.value(key);
    QHash<QString, qint64> current;
    current.reserve(entries.size());
    QHash<QString, qint64> changes;
    changes.reserve(std::min(previous.size(), entries.size()));
    for (const AnalyzeEntry &entry : entries) {
        current.insert(entry.path, entry.size);
        const auto before = previous.constFind(entry.path);
        if (before != previous.constEnd()) {
            changes.insert(entry.path, difference(entry.size, before.value()));
        }
    }
    m_last.insert(key, std::move(current));
    return changes;
}

} // namespace kelvo
