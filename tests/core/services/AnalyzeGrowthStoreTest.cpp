#include "core/services/AnalyzeGrowthStore.h"

#include <gtest/gtest.h>

#include <limits>

using namespace kelvo;

namespace {

AnalyzeEntry entry(const QString &path, qint64 size)
{
    AnalyzeEntry e;
    e.path = path;
    e.name = path.section(QLatin1Char('/'), -1);
    e.size = size;
    return e;
}

using Changes = QHash<QString, qint64>;

TEST(AnalyzeGrowthStore, TellsWhatGrewOrShrankSinceTheLastAnalysisOfTheSameKey)
{
    AnalyzeGrowthStore store;
    // The first analysis of a key has nothing to compare with.
    EXPECT_EQ(store.compare({entry("/h/a", 100), entry("/h/b", 50), entry("/h/c", 7)}, "/h"),
              Changes());
    // Nothing changed: a change of 0 for every item.
    EXPECT_EQ(store.compare({entry("/h/a", 100), entry("/h/b", 50), entry("/h/c", 7)}, "/h"),
              (Changes{{"/h/a", 0}, {"/h/b", 0}, {"/h/c", 0}}));
    // Grown, shrunk, vanished (b) and new (d).
    EXPECT_EQ(store.compare({entry("/h/a", 130), entry("/h/c", 2), entry("/h/d", 9)}, "/h"),
              (Changes{{"/h/a", 30}, {"/h/c", -5}}));
    // The vanished item was forgotten: back again it counts as new.
    EXPECT_EQ(store.compare({entry("/h/a", 130), entry("/h/b", 50)}, "/h"), (Changes{{"/h/a", 0}}));
}

TEST(AnalyzeGrowthStore, KeysAreExactTexts)
{
    AnalyzeGrowthStore store;
    store.compare({entry("/h/a", 100)}, AnalyzeGrowthStore::kOverview);
    // The overview and a folder stay apart even when they list the same paths.
    EXPECT_EQ(store.compare({entry("/h/a", 120)}, "/h"), Changes());
    // With and without a trailing slash are two keys.
    EXPECT_EQ(store.compare({entry("/h/a", 140)}, "/h/"), Changes());
    EXPECT_EQ(store.compare({entry("/h/a", 150)}, "/h"), (Changes{{"/h/a", 30}}));
    EXPECT_EQ(store.compare({entry("/h/a", 90)}, AnalyzeGrowthStore::kOverview),
              (Changes{{"/h/a", -10}}));
}

TEST(AnalyzeGrowthStore, ALaterEntryOfTheSamePathWinsAndNoChangeWraps)
{
    AnalyzeGrowthStore store;
    store.compare(
        {entry("/a", 1), entry("/a", 5), entry("/big", std::numeric_limits<qint64>::max())}, "k");
    EXPECT_EQ(store.compare({entry("/a", 6), entry("/big", -1)}, "k"),
              (Changes{{"/a", 1}, {"/big", std::numeric_limits<qint64>::min()}}));
}

// The same paths in the same order, and in another: both compare with the last of each path.
TEST(AnalyzeGrowthStore, RepeatedPathsCompareWithTheLastInAnyOrder)
{
    AnalyzeGrowthStore store;
    store.compare({entry("/a", 1), entry("/b", 3), entry("/a", 5)}, "k");
    EXPECT_EQ(store.compare({entry("/a", 2), entry("/b", 3), entry("/a", 9)}, "k"),
              (Changes{{"/a", 4}, {"/b", 0}}));
    EXPECT_EQ(store.compare({entry("/b", 4), entry("/a", 1), entry("/a", 10)}, "k"),
              (Changes{{"/a", 1}, {"/b", 1}}));
}

TEST(AnalyzeGrowthStore, OneStoreForTheWholeRun)
{
    EXPECT_EQ(&AnalyzeGrowthStore::shared(), &AnalyzeGrowthStore::shared());
}

} // namespace
