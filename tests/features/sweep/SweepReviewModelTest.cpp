/*
 * Pins down how a flat cleanup plan becomes rows of section headers and items. Tables of cases
 * cover the grouping with its totals and the shortening of home paths, while single tests cover
 * path lines, in-place updates and row flags. Row numbers count headers, so with one section the
 * first item is row 1. Most checks go through setItems and then read rows back by role, and
 * describe() turns a whole model into text for comparison.
 */
#include "features/sweep/SweepReviewModel.h"

#include "core/models/ByteFormatting.h"
#include "support/QtPrinters.h"

#include <QDir>
#include <QSignalSpy>

#include <gtest/gtest.h>
#include <limits>

using namespace kelvo;

namespace {

// A negative size means not measured. Item texts are written here as a plain number with B, so in
// the expected strings they are told apart from section totals, which the model formats itself.
CleanPlanItem item(const QString &section, const QString &title, qint64 bytes,
                   QStringList paths = {}, bool selected = true)
{
    CleanPlanItem entry;
    static int ordinal = 0;
    entry.ordinal = ++ordinal;
    entry.section = section;
    entry.title = title;
    entry.bytes = bytes;
    entry.sizeText = bytes < 0 ? QStringLiteral("Not measured") : QStringLiteral("%1 B").arg(bytes);
    entry.measured = bytes >= 0;
    // The text and the measured flag are taken from the negative value first; setting it to 0 any
    // earlier would turn the item into a measured one of 0 B.
    if (bytes < 0) {
        entry.bytes = 0;
    }
    entry.paths = std::move(paths);
    entry.selected = selected;
    return entry;
}

struct GroupCase
{
    const char *name;
    QList<CleanPlanItem> items;
    // Each section as "name: title title … = total text".
    QStringList expected;
};

// Gives one string per row in row order, with headers in brackets, such as [Caches = 900 B]
// followed by Safari 400 B. One comparison then covers order, grouping, item texts and totals.
QStringList describe(const SweepReviewModel &model)
{
    QStringList out;
    for (int row = 0; row < model.rowCount(); ++row) {
        const QModelIndex index = model.index(row);
        const QString text = index.data().toString();
        const QString size = index.data(SweepReviewModel::SizeTextRole).toString();
        if (model.kind(row) == SweepReviewModel::RowKind::Section) {
            out << QStringLiteral("[%1 = %2]").arg(text, size);
        } else {
            out << QStringLiteral("%1 %2").arg(text, size);
        }
    }
    return out;
}

// GoogleTest finds this function through the argument's namespace, so it must stay beside the
// type. Without it a failure would print the raw bytes of the case.
void PrintTo(const GroupCase &c, std::ostream *os)
{
    *os << c.name;
}

class SweepReviewGrouping : public ::testing::TestWithParam<GroupCase>
{
};

TEST_P(SweepReviewGrouping, SectionsInFirstAppearanceOrderWithTheirTotals)
{
    SweepReviewModel model;
    model.setItems(GetParam().items);
    EXPECT_EQ(describe(model), GetParam().expected) << GetParam().name;
    EXPECT_EQ(model.isEmpty(), GetParam().expected.isEmpty());
}

// In the split case Caches comes before Logs because it appeared first, and its total is 10 + 30 =
// 40. A sum of 998 + 1 stays 999 B, while 600 + 400 reaches 1000 and reads 1 KB. Adding 5 to the
// largest qint64 would overflow, which is undefined for signed numbers, so the total has to stay
// at that maximum.
const GroupCase kGroups[] = {
    {"nothing", {}, {}},
    {"one section",
     {item("Caches", "Safari", 400), item("Caches", "Chrome", 500)},
     {"[Caches = 900 B]", "Safari 400 B", "Chrome 500 B"}},
    {"a section split by another one stays together at its first place",
     {item("Caches", "Safari", 10), item("Logs", "Crash reports", 20),
      item("Caches", "Chrome", 30)},
     {"[Caches = 40 B]", "Safari 10 B", "Chrome 30 B", "[Logs = 20 B]", "Crash reports 20 B"}},
    {"unselected items still count and 999 bytes stay in bytes",
     {item("Logs", "App", 998, {}, false), item("Logs", "Other", 1)},
     {"[Logs = 999 B]", "App 998 B", "Other 1 B"}},
    {"a thousand bytes go through the file-size formatter",
     {item("Logs", "App", 600), item("Logs", "Other", 400)},
     {"[Logs = 1 KB]", "App 600 B", "Other 400 B"}},
    {"unmeasured items show their text and add nothing",
     {item("AI", "Claude", -1), item("AI", "Cursor", 5)},
     {"[AI = 5 B]", "Claude Not measured", "Cursor 5 B"}},
    {"names are compared as exact text",
     {item("caches", "a", 1), item("Caches", "b", 2), item("Caches ", "c", 3)},
     {"[caches = 1 B]", "a 1 B", "[Caches = 2 B]", "b 2 B", "[Caches  = 3 B]", "c 3 B"}},
    {"totals stop at the 64-bit limit",
     {item("Big", "a", std::numeric_limits<qint64>::max()), item("Big", "b", 5)},
     {QStringLiteral("[Big = %1]")
          .arg(ByteFormatting::sizeText(std::numeric_limits<qint64>::max())),
      QStringLiteral("a %1 B").arg(std::numeric_limits<qint64>::max()), "b 5 B"}},
};

INSTANTIATE_TEST_SUITE_P(Table, SweepReviewGrouping, ::testing::ValuesIn(kGroups));

TEST(SweepReviewModel, GroupKeepsPlanOrderInsideASection)
{
    // The items of A and B are interleaved, so a grouping that only joined neighbours would return
    // five sections instead of three.
    const QList<SweepSection> sections =
        SweepReviewModel::group({item("A", "1", 1), item("B", "2", 2), item("A", "3", 3),
                                 item("C", "4", 4), item("B", "5", 5)});
    ASSERT_EQ(sections.size(), 3);
    QStringList titles;
    for (const SweepSection &section : sections) {
        QStringList row;
        for (const CleanPlanItem &entry : section.items) {
            row << entry.title;
        }
        titles << section.name + QLatin1Char(':') + row.join(',');
    }
    EXPECT_EQ(titles, (QStringList{"A:1,3", "B:2,5", "C:4"}));
    // Section B holds the items of 2 and 5 bytes.
    EXPECT_EQ(sections[1].totalBytes, 7);
}

struct TildeCase
{
    QString path;
    QString home;
    QString shown;
};

void PrintTo(const TildeCase &c, std::ostream *os)
{
    *os << c.path.toStdString() << " in " << c.home.toStdString();
}

class SweepReviewTilde : public ::testing::TestWithParam<TildeCase>
{
};

TEST_P(SweepReviewTilde, HomeIsWrittenAsTilde)
{
    EXPECT_EQ(SweepReviewModel::abbreviateHome(GetParam().path, GetParam().home), GetParam().shown);
}

// The home counts only as a whole leading part of the path: /Users/adam shares its letters with
// /Users/ada but is another folder, and a match further inside a relative path is left alone. A
// trailing slash survives as ~/. An empty home changes nothing, although an empty prefix would
// match any path.
INSTANTIATE_TEST_SUITE_P(
    Table, SweepReviewTilde,
    ::testing::Values(TildeCase{"/Users/ada/Library/Caches/x", "/Users/ada", "~/Library/Caches/x"},
                      TildeCase{"/Users/ada", "/Users/ada", "~"},
                      TildeCase{"/Users/ada/", "/Users/ada/", "~/"},
                      TildeCase{"/Users/adam/Library/x", "/Users/ada", "/Users/adam/Library/x"},
                      TildeCase{"/Library/Caches/x", "/Users/ada", "/Library/Caches/x"},
                      TildeCase{"relative/Users/ada/x", "/Users/ada", "relative/Users/ada/x"},
                      TildeCase{"/Users/ada/Library", "", "/Users/ada/Library"}));

TEST(SweepReviewModel, PathLinesFollowTheSwitch)
{
    const QString home = QDir::homePath();
    SweepReviewModel model;
    model.setItems({item("Caches", "One", 1, {home + "/Library/Caches/one"}),
                    item("Caches", "Two", 2, {home + "/Library/Caches/a", "/private/var/b"}),
                    item("Caches", "None", 3)});
    // Rows: header, One, Two, None.
    EXPECT_EQ(model.index(1).data(SweepReviewModel::PathCountTextRole).toString(), QString());
    // The count appears from two paths upwards; one path or none gives an empty text.
    EXPECT_EQ(model.index(2).data(SweepReviewModel::PathCountTextRole).toString(), "2 paths");
    EXPECT_EQ(model.index(3).data(SweepReviewModel::PathCountTextRole).toString(), QString());
    // Path lines are off until setShowPaths turns them on, even for an item that has paths.
    EXPECT_TRUE(model.pathLines(2).isEmpty());

    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    model.setShowPaths(true);
    // The switch changes what the rows show, and the model announces that with a single reset.
    EXPECT_EQ(reset.size(), 1);
    EXPECT_EQ(model.pathLines(1), QStringList{"~/Library/Caches/one"});
    EXPECT_EQ(model.pathLines(2), (QStringList{"~/Library/Caches/a", "/private/var/b"}));
    // An item without paths still gets a line, so a view has something to show under it.
    EXPECT_EQ(model.pathLines(3), QStringList{"Path unavailable"});
    EXPECT_EQ(model.index(3).data(SweepReviewModel::PathLinesRole).toStringList(),
              QStringList{"Path unavailable"});
    EXPECT_TRUE(model.pathLines(0).isEmpty()) << "headers have no path lines";
}

TEST(SweepReviewModel, AToggleUpdatesItsRowInPlace)
{
    QList<CleanPlanItem> items = {item("Caches", "A", 10), item("Logs", "B", 20),
                                  item("Caches", "C", 30)};
    SweepReviewModel model;
    model.setItems(items);
    // Both spies are attached after the first setItems, so the reset from the initial fill is not
    // counted.
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

    // Only the selected flag differs; the ordinals and texts are those already given to the model,
    // so it can treat the rows as the same set. C is the third item of the plan and also lands in
    // row 2, since it joins A under the Caches header.
    items[2].selected = false;
    model.setItems(items);
    EXPECT_EQ(reset.size(), 0);
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed[0][0].toModelIndex().row(), 2); // [Caches] A C [Logs] B
    EXPECT_FALSE(model.index(2).data(SweepReviewModel::SelectedRole).toBool());
    // The total is still 10 + 30, because unselected items count as well.
    EXPECT_EQ(model.index(0).data(SweepReviewModel::SizeTextRole).toString(), "40 B");

    // Another set of rows starts over.
    items.removeAt(1);
    // Without B the Logs header goes too, so five rows become three and an update in place is no
    // longer possible.
    model.setItems(items);
    EXPECT_EQ(reset.size(), 1);
    EXPECT_EQ(describe(model), (QStringList{"[Caches = 40 B]", "A 10 B", "C 30 B"}));
}

TEST(SweepReviewModel, OnlyItemRowsAreSelectableAndCarryTheirItem)
{
    SweepReviewModel model;
    model.setItems({item("Caches", "A", 10)});
    // Row 0 is a header and row 2 lies past the end; both give null, so a caller must check the
    // pointer before using it.
    EXPECT_EQ(model.item(0), nullptr);
    ASSERT_NE(model.item(1), nullptr);
    EXPECT_EQ(model.item(1)->title, "A");
    EXPECT_EQ(model.item(2), nullptr);
    // Keeping headers unselectable means that a view cannot select a row that has no item behind
    // it.
    EXPECT_FALSE(model.flags(model.index(0)) & Qt::ItemIsSelectable);
    EXPECT_TRUE(model.flags(model.index(1)) & Qt::ItemIsSelectable);
    EXPECT_EQ(model.index(1).data(SweepReviewModel::ItemIdRole).toString(), model.item(1)->id());
}

} // namespace
