// The Disk map's growth since the last analysis: two analyses (split at the first NUL) of the
// same folder. A change is reported for exactly the paths both list, as the later size minus
// the earlier one (the last entry of a path counting), held at the 64-bit limits.
#include "core/models/AnalyzePayload.h"
#include "core/models/JsonError.h"
#include "core/services/AnalyzeGrowthStore.h"

#include <QHash>

#include <algorithm>
#include <limits>

#include "support/FuzzInput.h"

namespace {

using namespace kelvo;

QList<AnalyzeEntry> entries(const QByteArray &bytes)
{
    try {
        return AnalyzePayload::fromJson(bytes).entries;
    } catch (const JsonError &) {
        return {};
    }
}

QHash<QString, qint64> lastSizes(const QList<AnalyzeEntry> &list)
{
    QHash<QString, qint64> sizes;
    for (const AnalyzeEntry &entry : list) {
        sizes.insert(entry.path, entry.size);
    }
    return sizes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const auto [first, second] = fuzz::split(data, size);
    const QList<AnalyzeEntry> before = entries(first);
    const QList<AnalyzeEntry> after = entries(second);

    AnalyzeGrowthStore store;
    const QString key = QStringLiteral("/Users/fuzz");
    KELVO_FUZZ_CHECK(store.compare(before, key).isEmpty());
    KELVO_FUZZ_CHECK(store.compare(after, AnalyzeGrowthStore::kOverview).isEmpty());
    const QHash<QString, qint64> changes = store.compare(after, key);

    const QHash<QString, qint64> old = lastSizes(before);
    const QHash<QString, qint64> now = lastSizes(after);
    qsizetype shared = 0;
    for (auto it = now.cbegin(); it != now.cend(); ++it) {
        const auto was = old.constFind(it.key());
        if (was == old.cend()) {
            KELVO_FUZZ_CHECK(!changes.contains(it.key()));
            continue;
        }
        ++shared;
        const __int128 exact = __int128(it.value()) - __int128(was.value());
        const __int128 held = std::clamp<__int128>(exact, std::numeric_limits<qint64>::min(),
                                                   std::numeric_limits<qint64>::max());
        KELVO_FUZZ_CHECK(changes.value(it.key(), 0) == qint64(held) && changes.contains(it.key()));
    }
    KELVO_FUZZ_CHECK(changes.size() == shared);
    return 0;
}
