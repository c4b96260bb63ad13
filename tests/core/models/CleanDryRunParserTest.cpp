/*
 * Runs dry-run text through CleanParsers::parseDryRun and checks the resulting CleanPlan: its
 * rows, their total and the stored raw text. A line starting with ➤ opens a section for the rows
 * after it, lines starting with •, ○ or → may give a row, and other text gives none. A table
 * covers single lines; the later tests cover what carries over from line to line, such as section,
 * ordinal, duplicates and total. The last test compares a whole fixture with the plan expected for
 * it.
 */
#include "core/models/CleanParsers.h"

#include "support/TestEnvironment.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <limits>
#include <ostream>

namespace kelvo {
namespace {

struct Row
{
    const char *title;
    qint64 bytes;
    // Formatted anew from the byte count, not copied from the line: "12.5GB" becomes "12.5 GB" and
    // "1000 B" becomes "1 KB".
    const char *sizeText;
    // Tells an unknown size from a real one. Unmeasured rows carry 0 bytes and the text "Not
    // measured", so they add nothing to the total.
    bool measured;
    // Depends on whole words in the title: "Claude cache" counts, "Claudette cache" does not.
    bool isAI;
};

struct LineCase
{
    const char *line;
    // Empty when the line must give no row at all, as for skipped items, scan progress or a marker
    // without a title.
    std::optional<Row> row;
};

void PrintTo(const LineCase &c, std::ostream *os)
{
    *os << c.line;
}

class DryRunLineTest : public ::testing::TestWithParam<LineCase>
{
};

TEST_P(DryRunLineTest, ParsesOneLine)
{
    const LineCase &c = GetParam();
    // The line goes in without a line break, so this also shows that an unterminated last line is
    // parsed.
    const CleanPlan plan = CleanParsers::parseDryRun(QString::fromUtf8(c.line));
    if (!c.row) {
        EXPECT_TRUE(plan.items.isEmpty());
        EXPECT_EQ(plan.totalBytes, 0);
        return;
    }
    // Stops the test before first() could be called on an empty list.
    ASSERT_EQ(plan.items.size(), 1);
    const CleanPlanItem &item = plan.items.first();
    EXPECT_EQ(item.title, QString::fromUtf8(c.row->title));
    EXPECT_EQ(item.bytes, c.row->bytes);
    EXPECT_EQ(item.sizeText, QString::fromUtf8(c.row->sizeText));
    EXPECT_EQ(item.measured, c.row->measured);
    EXPECT_EQ(item.isAI, c.row->isAI);
    // No section line came before, so the row falls back to this name and takes the first ordinal.
    EXPECT_EQ(item.section, "General");
    EXPECT_EQ(item.ordinal, 0);
    EXPECT_TRUE(item.paths.isEmpty());
    EXPECT_TRUE(item.selected);
    EXPECT_EQ(plan.totalBytes, c.row->bytes);
}

// The title is what remains once the size and the item count are cut off. In "web · Next.js build
// cache · 1 project, 84.5MB" only the last dot separates the size, so the title keeps the first
// one. "Logs 1,234 MB" stays whole and unmeasured instead of being read as 234 MB, and a size too
// large for qint64 also leaves its row unmeasured.
INSTANTIATE_TEST_SUITE_P(
    Lines, DryRunLineTest,
    ::testing::Values(
        LineCase{"• Chrome cache · 1.2 GB", Row{"Chrome cache", 1200000000, "1.2 GB", true, false}},
        LineCase{"○ Logs 3 items, would clean 1.5 MB dry-run",
                 Row{"Logs", 1500000, "1.5 MB", true, false}},
        LineCase{"• Temp files · 512 B", Row{"Temp files", 512, "512 B", true, false}},
        LineCase{"• Old builds", Row{"Old builds", 0, "Not measured", false, false}},
        LineCase{"• Downloads 4 files", Row{"Downloads", 0, "Not measured", false, false}},
        LineCase{"• Cache (skipped: in use)", std::nullopt}, LineCase{"• · 3 GB", std::nullopt},
        LineCase{"• Claude cache · 1 GB", Row{"Claude cache", 1000000000, "1 GB", true, true}},
        LineCase{"• Claudette cache · 1 GB",
                 Row{"Claudette cache", 1000000000, "1 GB", true, false}},
        LineCase{"• LM Studio models 2 GB",
                 Row{"LM Studio models", 2000000000, "2 GB", true, true}},
        LineCase{"• Logs 1,234 MB", Row{"Logs 1,234 MB", 0, "Not measured", false, false}},
        LineCase{"• Xcode DerivedData 12.5GB",
                 Row{"Xcode DerivedData", 12500000000LL, "12.5 GB", true, false}},
        LineCase{"• Tiny · 999 B", Row{"Tiny", 999, "999 B", true, false}},
        LineCase{"• Small · 1000 B", Row{"Small", 1000, "1 KB", true, false}},
        LineCase{"\t \u00A0• Indented · 2 KB", Row{"Indented", 2000, "2 KB", true, false}},
        LineCase{"Later • marker · 2 KB", std::nullopt}, LineCase{"• Caches SKIPPED", std::nullopt},
        LineCase{"• Huge · 9999999999 TB", Row{"Huge", 0, "Not measured", false, false}},
        // Current engine releases mark items with an arrow after two spaces.
        LineCase{"  → User app cache · 5 items, 183.1MB dry",
                 Row{"User app cache", 183100000, "183.1 MB", true, false}},
        LineCase{"\x1B[32m→\x1B[0m Cursor cache \x1B[1m· 3 MB\x1B[0m",
                 Row{"Cursor cache", 3000000, "3 MB", true, true}},
        LineCase{"✓ Trash · already empty", std::nullopt}, LineCase{"", std::nullopt},
        // The forms of current releases.
        LineCase{"→ Xcode caches · 4 items, 1.2GB dry",
                 Row{"Xcode caches", 1200000000, "1.2 GB", true, false}},
        LineCase{"→ Spotify cache · 52.3MB dry",
                 Row{"Spotify cache", 52300000, "52.3 MB", true, false}},
        LineCase{"→ Safari history · would clean",
                 Row{"Safari history", 0, "Not measured", false, false}},
        LineCase{"→ Chrome cache · would skip (whitelist)", std::nullopt},
        LineCase{"→ Trash · would empty, 12 items", Row{"Trash", 0, "Not measured", false, false}},
        LineCase{"→ web · Next.js build cache · 1 project, 84.5MB",
                 Row{"web · Next.js build cache", 84500000, "84.5 MB", true, false}},
        LineCase{"→ Node modules · 3 projects, 1.1GB dry",
                 Row{"Node modules", 1100000000, "1.1 GB", true, false}},
        LineCase{"→ iOS backups · skipped (needs Full Disk Access)", std::nullopt},
        LineCase{"→ Docker images · review with docker system df", std::nullopt},
        LineCase{"• Xcode runtime volumes · scanning 12 entries", std::nullopt},
        LineCase{"• Xcode runtime volumes · scanning 1 entry", std::nullopt},
        // The scan's wording is information only where it stands after the dot.
        LineCase{"• Scanning logs · 2 KB", Row{"Scanning logs", 2000, "2 KB", true, false}},
        // Older releases: sizes in parentheses, or after a comma.
        LineCase{"• Xcode archives (45.2GB, dry)",
                 Row{"Xcode archives", 45200000000LL, "45.2 GB", true, false}},
        LineCase{"• Mail attachments 10 items (5.1MB dry)",
                 Row{"Mail attachments", 5100000, "5.1 MB", true, false}},
        LineCase{"• Homebrew cache, 29.7MB dry",
                 Row{"Homebrew cache", 29700000, "29.7 MB", true, false}},
        LineCase{"• Font cache (not measured)",
                 Row{"Font cache (not measured)", 0, "Not measured", false, false}},
        // A summary line of its section takes the section's name.
        LineCase{"→ Would clean 10 items, about 2.9MB",
                 Row{"General", 2900000, "2.9 MB", true, false}},
        LineCase{"→ would clean", Row{"General", 0, "Not measured", false, false}},
        LineCase{"→ Would cleaner cache · 1 KB",
                 Row{"Would cleaner cache", 1000, "1 KB", true, false}}));

// Joins id and size text, so that comparing one list checks section, title, ordinal, size and row
// order together. An id has the form section|title|ordinal, as in "User caches|A|1".
QStringList ids(const CleanPlan &plan)
{
    QStringList list;
    for (const CleanPlanItem &item : plan.items) {
        list << item.id() + QLatin1Char('=') + item.sizeText;
    }
    return list;
}

TEST(DryRunParserTest, SectionsAndOrdinals)
{
    // Ordinals run on through the sections, and the skipped line uses none, so A gets 1. The word
    // "Skipped" drops an item line but not a section line. A bare ➤ opens a section with an empty
    // name; it does not return to "General".
    const CleanPlan plan = CleanParsers::parseDryRun(QStringLiteral("• Early · 1 KB\n"
                                                                    "➤   User caches  \n"
                                                                    "• ignored (Skipped)\n"
                                                                    "• A · 2 KB\n"
                                                                    "➤ Skipped things\n"
                                                                    "• B · 3 KB\n"
                                                                    "➤\n"
                                                                    "• C · 4 KB\n"));
    EXPECT_EQ(ids(plan), (QStringList{"General|Early|0=1 KB", "User caches|A|1=2 KB",
                                      "Skipped things|B|2=3 KB", "|C|3=4 KB"}));
    EXPECT_EQ(plan.totalBytes, 10000);
}

TEST(DryRunParserTest, UnmeasuredRowsDeduplicatePerSectionOnly)
{
    // Only unmeasured rows are merged, and only with an unmeasured row of the same title in the
    // same section. Both measured Cache rows stay and count, the first bare "Cache" stays beside
    // them, and the second is dropped. Section Two starts afresh, so "Old builds" returns there.
    // Dropped lines leave no gap in the ordinals, which run from 0 to 4.
    const CleanPlan plan = CleanParsers::parseDryRun(QStringLiteral("➤ One\n"
                                                                    "• Old builds\n"
                                                                    "• Old builds\n"
                                                                    "• Cache · 1 KB\n"
                                                                    "• Cache · 1 KB\n"
                                                                    "• Cache\n"
                                                                    "• Cache\n"
                                                                    "➤ Two\n"
                                                                    "• Old builds\n"));
    EXPECT_EQ(ids(plan),
              (QStringList{"One|Old builds|0=Not measured", "One|Cache|1=1 KB", "One|Cache|2=1 KB",
                           "One|Cache|3=Not measured", "Two|Old builds|4=Not measured"}));
}

TEST(DryRunParserTest, SectionSummaryTakesTheSectionsName)
{
    // The scanning line gives no row, so the second summary gets ordinal 1. The AI flag follows
    // the name taken from the section, since the summary line itself does not mention Claude.
    const CleanPlan plan =
        CleanParsers::parseDryRun(QStringLiteral("➤ App leftovers\n"
                                                 "  → Would clean 10 items, about 2.9MB\n"
                                                 "  • Xcode runtime volumes · scanning 12 entries\n"
                                                 "➤ Claude leftovers\n"
                                                 "  → Would clean 1 item, about 4KB\n"));
    EXPECT_EQ(ids(plan), (QStringList{"App leftovers|App leftovers|0=2.9 MB",
                                      "Claude leftovers|Claude leftovers|1=4 KB"}));
    EXPECT_FALSE(plan.items[0].isAI);
    EXPECT_TRUE(plan.items[1].isAI);
}

TEST(DryRunParserTest, EscapesAreRemovedAndKeptOutOfRaw)
{
    // Holds colour codes as well as sequences that hide the cursor, move it and erase a line. All
    // of them have to go, while the \r\n line ends stay in raw yet must not end up in a section
    // name or title.
    const QString text = QStringLiteral("\x1B[?25l\x1B[1;34m➤\x1B[0m Caches\r\n"
                                        "\x1B[32m•\x1B[0m A · 1 KB\r\n\x1B[1A\x1B[2K\x1B[?25h");
    const QString expected = QStringLiteral("➤ Caches\r\n• A · 1 KB\r\n");
    // A shared text is copied before it is compacted; a handed-over one is compacted in place.
    const QString kept = text;
    const CleanPlan shared = CleanParsers::parseDryRun(text);
    EXPECT_EQ(text, kept);
    // Built from pointer and length to get a buffer of its own. A plain copy would share its data
    // with text, and the parser could not then work in place.
    QString handed(text.constData(), text.size());
    // constData does not detach, so this is the address of the buffer about to be handed over.
    // Finding the same address in plan.raw shows that the text was moved through the parser
    // without a new allocation.
    const QChar *buffer = handed.constData();
    const CleanPlan plan = CleanParsers::parseDryRun(std::move(handed));
    EXPECT_EQ(plan.raw, expected);
    EXPECT_EQ(plan.raw.constData(), buffer);
    EXPECT_EQ(shared.raw, expected);
    EXPECT_EQ(ids(plan), QStringList{"Caches|A|0=1 KB"});
    EXPECT_EQ(ids(shared), ids(plan));
}

TEST(DryRunParserTest, EmptyOrForeignTextGivesEmptyPlan)
{
    // A null string and text without markers both end in a plan with no rows, and such a plan must
    // not permit a full sweep.
    for (const QString &text : {QString(), QStringLiteral("Usage: mo clean\n=== Summary ===")}) {
        const CleanPlan plan = CleanParsers::parseDryRun(text);
        EXPECT_TRUE(plan.items.isEmpty());
        EXPECT_EQ(plan.totalBytes, 0);
        EXPECT_FALSE(plan.allowsFullSweep(false));
    }
}

TEST(DryRunParserTest, TotalSaturatesInsteadOfWrapping)
{
    // 9000000 TB is 9000000000000000000 bytes and fits a qint64, but two of them do not. The rows
    // keep their own sizes and only the total stops at the maximum.
    const CleanPlan plan =
        CleanParsers::parseDryRun(QStringLiteral("• A · 9000000 TB\n• B · 9000000 TB\n"));
    ASSERT_EQ(plan.items.size(), 2);
    EXPECT_EQ(plan.items[0].bytes, 9000000000000000000LL);
    EXPECT_EQ(plan.totalBytes, std::numeric_limits<qint64>::max());
}

TEST(DryRunParserTest, RealisticFixtureGivesExpectedPlan)
{
    const QByteArray text =
        test::readFile(test::fixturePath("core/models/fixtures/clean-dry-run.txt"));
    // Guards the fixture itself: if an editor or a checkout normalised the line ends or dropped
    // the escapes, the test would still pass but no longer cover them.
    ASSERT_TRUE(text.contains("\r\n"));
    ASSERT_TRUE(text.contains('\x1B'));
    const QJsonObject expected =
        QJsonDocument::fromJson(
            test::readFile(test::fixturePath("core/models/fixtures/clean-dry-run.expected.json")))
            .object();

    const CleanPlan plan = CleanParsers::parseDryRun(QString::fromUtf8(text));
    EXPECT_FALSE(plan.raw.contains(QChar(0x1B)));
    // toInteger reads the full 64-bit value; toInt would fall back to 0 for totals beyond the
    // range of int.
    EXPECT_EQ(plan.totalBytes, expected.value("totalBytes").toInteger());
    const QJsonArray rows = expected.value("items").toArray();
    // Has to hold before the loop, which uses one index for both lists.
    ASSERT_EQ(plan.items.size(), rows.size());
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const QJsonObject row = rows[i].toObject();
        const CleanPlanItem &item = plan.items[i];
        // Adds the row's id to failures in this iteration, as the checks below carry no message of
        // their own.
        SCOPED_TRACE(item.id().toStdString());
        // The ordinal equals the position in the whole plan, whatever section the row is in.
        EXPECT_EQ(item.ordinal, i);
        EXPECT_EQ(item.section, row.value("section").toString());
        EXPECT_EQ(item.title, row.value("title").toString());
        EXPECT_EQ(item.sizeText, row.value("sizeText").toString());
        EXPECT_EQ(item.bytes, row.value("bytes").toInteger());
        EXPECT_EQ(item.measured, row.value("measured").toBool());
        EXPECT_EQ(item.isAI, row.value("isAI").toBool());
        EXPECT_TRUE(item.selected);
    }
    // Unlike the plan without rows above, this one has rows, all still selected, and permits the
    // sweep for the same argument.
    EXPECT_TRUE(plan.allowsFullSweep(false));
}

} // namespace
} // namespace kelvo
