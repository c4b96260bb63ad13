/*
 * Gives clean-preview rows an identity, a sort order and a hash, and derives from a plan's rows
 * the full-sweep permission and the byte total.
 */
#include "core/models/CleanPlan.h"

#include "core/models/ByteFormatting.h"
#include "core/models/TextLines.h"

#include <QHashFunctions>

#include <algorithm>

namespace kelvo {

QString CleanPlanItem::id() const
{
    return section + QLatin1Char('|') + title + QLatin1Char('|') + QString::number(ordinal);
}

bool CleanPlanItem::planOrderLess(const CleanPlanItem &a, const CleanPlanItem &b)
{
    if (a.bytes != b.bytes) {
        return a.bytes > b.bytes;
    }
    // Ordinals compare as text here: with equal bytes, section and title, row 10 sorts before row
    // 2.
    return TextLines::less(a.id(), b.id());
}

size_t qHash(const CleanPlanItem &item, size_t seed) noexcept
{
    // Covers the same nine fields as operator==, so equal rows hash alike.
    seed = qHashMulti(seed, item.ordinal, item.paths.size());
    for (const QString &path : item.paths) {
        seed = qHashMulti(seed, path);
    }
    return qHashMulti(seed, item.measured, item.section, item.title, item.sizeText, item.bytes,
                      item.isAI, item.selected);
}

bool CleanPlan::allowsFullSweep(bool filtered) const
{
    // std::all_of is true for an empty range, so an empty plan must be refused first.
    if (filtered || items.isEmpty()) {
        return false;
    }
    return std::all_of(items.cbegin(), items.cend(),
                       [](const CleanPlanItem &item) { return item.selected; });
}

qint64 CleanPlan::sumBytes(const QList<CleanPlanItem> &items)
{
    qint64 total = 0;
    for (const CleanPlanItem &item : items) {
        total = ByteFormatting::saturatingAdd(total, item.bytes);
    }
    return total;
}

} // namespace kelvo
