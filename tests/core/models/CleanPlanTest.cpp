/*
 * Pins down how clean plan rows behave as values, namely their id, equality, hash and sort order,
 * and how a plan answers two questions over its rows: whether a full sweep is allowed and how many
 * bytes they add up to. Rows come from one small builder that leaves the paths and flags at their
 * defaults, so a test changes by hand just what it is about.
 */
#include "core/models/CleanPlan.h"

#include <QSet>

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

namespace kelvo {
namespace {

CleanPlanItem item(const QString &section, const QString &title, qint64 bytes, int ordinal = 0)
{
    CleanPlanItem row;
    row.ordinal = ordinal;
    row.section = section;
    row.title = title;
    row.bytes = bytes;
    // The text is derived once, so 10 bytes gives "10 B"; changing bytes later leaves it as it
    // was, which lets the equality test vary the two fields apart.
    row.sizeText = QString::number(bytes) + QStringLiteral(" B");
    return row;
}

TEST(CleanPlanTest, IdIsSectionTitleAndOrdinal)
{
    EXPECT_EQ(item("User caches", "Chrome", 1, 7).id(), "User caches|Chrome|7");
    EXPECT_NE(item("S", "T", 1, 0).id(), item("S", "T", 1, 1).id());
    EXPECT_EQ(item("", "", 0).id(), "||0");
}

TEST(CleanPlanTest, EveryFieldTakesPartInEquality)
{
    const CleanPlanItem base = [] {
        CleanPlanItem row = item("S", "T", 10, 2);
        row.paths = QStringList{"/a", "/b"};
        return row;
    }();
    // A change has to move its field off the base value, so the flag entries rely on measured and
    // selected starting true and isAI starting false.
    const std::function<void(CleanPlanItem &)> changes[] = {
        [](CleanPlanItem &r) { r.ordinal = 3; },
        [](CleanPlanItem &r) {
            // Same paths in another order: equality and hash must both depend on position.
            r.paths = QStringList{"/b", "/a"};
        },
        [](CleanPlanItem &r) { r.paths.append("/c"); },
        [](CleanPlanItem &r) { r.measured = false; },
        [](CleanPlanItem &r) { r.section = "S2"; },
        [](CleanPlanItem &r) { r.title = "T2"; },
        [](CleanPlanItem &r) { r.sizeText = "11 B"; },
        [](CleanPlanItem &r) { r.bytes = 11; },
        [](CleanPlanItem &r) { r.isAI = true; },
        [](CleanPlanItem &r) { r.selected = false; },
    };
    const CleanPlanItem copy = base;
    EXPECT_EQ(copy, base);
    EXPECT_EQ(qHash(copy), qHash(base));
    // The base hash plus one for each of the ten changes makes eleven.
    QSet<size_t> hashes{qHash(base)};
    for (const auto &change : changes) {
        CleanPlanItem changed = base;
        change(changed);
        EXPECT_FALSE(changed == base);
        hashes.insert(qHash(changed));
    }
    // Hashes may collide in principle; for these eleven values they do not.
    EXPECT_EQ(hashes.size(), 11);
}

TEST(CleanPlanTest, PlanOrderIsBytesDescendingThenIdByCodePoint)
{
    // U+1F600 is stored as a surrogate pair starting with D83D, so comparing UTF-16 units would
    // put it before U+FF5E; by code point it comes after.
    QList<CleanPlanItem> rows{item("S", "b", 5), item("S", "\U0001F600", 5), item("S", "a", 5),
                              item("S", "z", 9), item("S", "\uFF5E", 5)};
    std::sort(rows.begin(), rows.end(), CleanPlanItem::planOrderLess);
    QStringList titles;
    for (const CleanPlanItem &row : rows) {
        titles << row.title;
    }
    EXPECT_EQ(titles, (QStringList{"z", "a", "b", "\uFF5E", "\U0001F600"}));
}

TEST(CleanPlanTest, FullSweepOnlyForWholeUnfilteredSelection)
{
    CleanPlan plan;
    // An empty plan has no unselected row, yet it must not count as a whole selection.
    EXPECT_FALSE(plan.allowsFullSweep(false));
    plan.items = {item("S", "a", 1), item("S", "b", 2)};
    EXPECT_TRUE(plan.allowsFullSweep(false));
    EXPECT_FALSE(plan.allowsFullSweep(true));
    plan.items[1].selected = false;
    EXPECT_FALSE(plan.allowsFullSweep(false));
}

TEST(CleanPlanTest, SumOfBytesSaturates)
{
    constexpr qint64 max = std::numeric_limits<qint64>::max();
    EXPECT_EQ(CleanPlan::sumBytes({item("S", "a", 1), item("S", "b", 2)}), 3);
    // max - 1 plus 2 would overflow, so the sum sticks at max and the further 3 must not move it.
    EXPECT_EQ(CleanPlan::sumBytes({item("S", "a", max - 1), item("S", "b", 2), item("S", "c", 3)}),
              max);
    EXPECT_EQ(CleanPlan::sumBytes({}), 0);
}

} // namespace
} // namespace kelvo
