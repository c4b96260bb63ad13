/*
 * Exercises the parser that turns the text of an optimize dry run into a list of tasks. A section
 * header sets the current section, marked lines below it become numbered tasks, and a summary or
 * completion line ends the reading. A table fixes how one line's marker and wording decide its
 * state. The remaining tests feed in whole outputs and compare ids and review keys, then check the
 * task type's raw values, equality and hash.
 */
#include "core/models/CleanParsers.h"

#include <QSet>

#include <gtest/gtest.h>

#include <ostream>

namespace kelvo {
namespace {

using State = OptimizeTask::State;

// One input line with the title left after cleaning and the state it must get. The texts are UTF-8
// and are converted in the test.
struct TaskCase
{
    const char *line;
    const char *title;
    State state;
};

// GoogleTest finds this through argument-dependent lookup, so it has to stay in the namespace of
// TaskCase. A failing case then shows its input line.
void PrintTo(const TaskCase &c, std::ostream *os)
{
    *os << c.line;
}

class OptimizeLineTest : public ::testing::TestWithParam<TaskCase>
{
};

// Wording outranks the marker: a check mark with "not writable" is Blocked, and a bullet with
// "already flushed" is Done. The marker decides when no phrase matches, so a plain check mark line
// is Done and a plain bullet line is Planned.
TEST_P(OptimizeLineTest, DecidesTheState)
{
    const TaskCase &c = GetParam();
    // The header is needed because a marked line outside a section yields no task.
    const QList<OptimizeTask> tasks = CleanParsers::parseOptimizeDryRun(
        QStringLiteral("➤ Maintenance\n") + QString::fromUtf8(c.line) + QLatin1Char('\n'));
    ASSERT_EQ(tasks.size(), 1);
    EXPECT_EQ(tasks[0].title, QString::fromUtf8(c.title));
    EXPECT_EQ(OptimizeTask::rawValue(tasks[0].state), OptimizeTask::rawValue(c.state));
    EXPECT_EQ(tasks[0].section, "Maintenance");
    EXPECT_EQ(tasks[0].id, 0);
}

// Several rows are near misses that keep the phrases narrow. "Already" alone stays Planned while
// "Already done" is Done; "Nothing found" stays Planned while "No broken login items found" is
// Done. "Failed to" at the start blocks, but "nothing failed" at the end does not. "lsregister not
// found" is Skipped, unlike the "No ... found" form. Letter case is ignored, as PERMISSION DENIED
// shows, and the no-break space after "Spaced out" is trimmed.
INSTANTIATE_TEST_SUITE_P(
    Lines, OptimizeLineTest,
    ::testing::Values(
        TaskCase{"• Rebuild Launch Services database", "Rebuild Launch Services database",
                 State::Planned},
        TaskCase{"✓ Spotlight index is healthy", "Spotlight index is healthy", State::Done},
        TaskCase{"• DNS cache already flushed", "DNS cache already flushed", State::Done},
        TaskCase{"• No broken login items found", "No broken login items found", State::Done},
        TaskCase{"◎ Time Machine snapshots", "Time Machine snapshots", State::Skipped},
        TaskCase{"• Font cache (not available)", "Font cache (not available)", State::Skipped},
        TaskCase{"✓ Preferences not writable", "Preferences not writable", State::Blocked},
        TaskCase{"◎ Mail index blocked", "Mail index blocked", State::Blocked},
        TaskCase{"- Swap files", "Swap files", State::Blocked},
        TaskCase{"✗ Disk permissions", "Disk permissions", State::Blocked},
        TaskCase{"✘ Caches", "Caches", State::Blocked},
        TaskCase{"✔ All preference files valid", "All preference files valid", State::Done},
        TaskCase{"○ Periodic scripts", "Periodic scripts", State::Planned},
        TaskCase{"• Already", "Already", State::Planned},
        TaskCase{"• Already done", "Already done", State::Done},
        TaskCase{"• Nothing found", "Nothing found", State::Planned},
        TaskCase{"• Keychain PERMISSION DENIED", "Keychain PERMISSION DENIED", State::Blocked},
        TaskCase{"• Bluetooth Unavailable", "Bluetooth Unavailable", State::Skipped},
        TaskCase{"\t  •   Spaced out \u00A0", "Spaced out", State::Planned},
        // Current engine releases mark every task with an arrow; the words decide.
        TaskCase{"  → DNS cache flushed", "DNS cache flushed", State::Planned},
        TaskCase{"  → Launch Services already rebuilt", "Launch Services already rebuilt",
                 State::Done},
        TaskCase{"  → Login items not readable", "Login items not readable", State::Blocked},
        TaskCase{"\x1B[32m→\x1B[0m Spotlight skipped", "Spotlight skipped", State::Skipped},
        // A failed or missing step as current releases word it.
        TaskCase{"◎ Failed to verify Spotlight index", "Failed to verify Spotlight index",
                 State::Blocked},
        TaskCase{"→ Failed to rebuild caches", "Failed to rebuild caches", State::Blocked},
        TaskCase{"◎ lsregister not found", "lsregister not found", State::Skipped},
        TaskCase{"→ Knowledge database not found", "Knowledge database not found", State::Skipped},
        TaskCase{"→ No stale login items found", "No stale login items found", State::Done},
        TaskCase{"✓ Checked, nothing failed", "Checked, nothing failed", State::Done}));

// Puts id and review key into one string, so a single list comparison covers order, numbering and
// content together.
QStringList keys(const QList<OptimizeTask> &tasks)
{
    QStringList list;
    for (const OptimizeTask &task : tasks) {
        list << QString::number(task.id) + QLatin1Char(':') + task.reviewKey();
    }
    return list;
}

TEST(OptimizeParserTest, SectionsGeneralAndEmptyProduceNothing)
{
    // A marker counts only at the start of a line, and a bullet without text gives nothing. The
    // header with repeated arrows and a carriage return must reduce to plain "System".
    const QList<OptimizeTask> tasks =
        CleanParsers::parseOptimizeDryRun(QStringLiteral("• Before any section\n"
                                                         "➤ General\n"
                                                         "• Under General\n"
                                                         "➤\n"
                                                         "• Under an empty section\n"
                                                         "➤ ➤ System ➤\r\n"
                                                         "  Plain text line\n"
                                                         "• Flush DNS\n"
                                                         "•   \n"
                                                         "★ Unknown marker\n"
                                                         "x • late marker\n"
                                                         "• Rebuild caches\n"));
    // Ignored lines use up no number, so the two accepted tasks are 0 and 1.
    EXPECT_EQ(keys(tasks),
              (QStringList{"0:System|planned|Flush DNS", "1:System|planned|Rebuild caches"}));
}

TEST(OptimizeParserTest, StopsAtSummaryOrCompletionLine)
{
    // The stop line may be indented or carry more text. Nothing after it is read, not even a new
    // section such as "Later".
    for (const char *stop : {"=== Summary ===", "Dry Run Complete: 2 tasks", "===", "  ==="}) {
        const QList<OptimizeTask> tasks = CleanParsers::parseOptimizeDryRun(
            QStringLiteral("➤ Maintenance\n• One\n") + QString::fromUtf8(stop) +
            QStringLiteral("\n• Two\n➤ Later\n• Three\n"));
        EXPECT_EQ(keys(tasks), QStringList{"0:Maintenance|planned|One"}) << stop;
    }
    // The stop applies whatever section is current, General included.
    EXPECT_TRUE(
        CleanParsers::parseOptimizeDryRun(QStringLiteral("===\n➤ Maintenance\n• One\n")).isEmpty());
}

TEST(OptimizeParserTest, CurrentReleasePreviewEndsAtItsClosingBlock)
{
    // The escape sequences for colour, cursor and line erasing have to go before markers are
    // looked for; one pair sits directly in front of the Knowledge database line. The "Would
    // apply" line also starts with an arrow, so it would become a fifth task if reading did not
    // end at "Dry Run Complete".
    const QList<OptimizeTask> tasks = CleanParsers::parseOptimizeDryRun(
        QStringLiteral("\x1B[?25l\x1B[1;36mOptimize and Check\x1B[0m\r\n\r\n"
                       "\x1B[1;34m➤ System\x1B[0m\r\n"
                       "  \x1B[32m→\x1B[0m DNS cache flushed\r\n"
                       "  \x1B[33m◎\x1B[0m Failed to verify Spotlight index\r\n"
                       "  ◎ lsregister not found\r\n"
                       "\x1B[2K\x1B[1A"
                       "  → Knowledge database not found\r\n\r\n"
                       "Dry Run Complete, No Changes Made\r\n"
                       "  → Would apply 2 optimizations\r\n"
                       "11 unchanged | 1 skipped | 3 unavailable | 4 failed\r\n\x1B[?25h"));
    // The title is part of the key for planned tasks only, so the other three end in an empty
    // part.
    EXPECT_EQ(keys(tasks), (QStringList{"0:System|planned|DNS cache flushed", "1:System|blocked|",
                                        "2:System|skipped|", "3:System|skipped|"}));
}

TEST(OptimizeParserTest, ReviewKeysIgnoreRewordedNonPlannedLines)
{
    // The same planned line occurs twice on purpose: both are kept as separate tasks, with ids 0
    // and 3.
    const QString before = QStringLiteral("\x1B[1m➤ Maintenance\x1B[0m\n"
                                          "• Rebuild Launch Services database\n"
                                          "✓ Spotlight index is healthy\n"
                                          "✓ Fonts are fine\n"
                                          "• Rebuild Launch Services database\n");
    const QList<OptimizeTask> first = CleanParsers::parseOptimizeDryRun(before);
    EXPECT_EQ(keys(first), (QStringList{"0:Maintenance|planned|Rebuild Launch Services database",
                                        "1:Maintenance|done|", "2:Maintenance|done|",
                                        "3:Maintenance|planned|Rebuild Launch Services database"}));

    // Leaves the ids out, so the comparisons below rest on the review keys and their order alone.
    const auto reviewKeys = [](const QList<OptimizeTask> &tasks) {
        QStringList list;
        for (const OptimizeTask &task : tasks) {
            list << task.reviewKey();
        }
        return list;
    };
    QString reworded = before;
    // The line keeps its check mark and stays Done, so its key is "Maintenance|done|" before and
    // after.
    reworded.replace(QStringLiteral("Spotlight index is healthy"),
                     QStringLiteral("Spotlight all healthy"));
    EXPECT_EQ(reviewKeys(CleanParsers::parseOptimizeDryRun(reworded)), reviewKeys(first));
    QString changed = before;
    // Here the marker changes too. The third task goes from done to planned, and its title enters
    // the key, so the lists differ although both have four tasks.
    changed.replace(QStringLiteral("✓ Fonts are fine"), QStringLiteral("• Fonts need a rebuild"));
    EXPECT_NE(reviewKeys(CleanParsers::parseOptimizeDryRun(changed)), reviewKeys(first));
}

TEST(OptimizeParserTest, StatesRoundTripTheirRawValues)
{
    // Covers all four states used in these tests; a state whose text could not be read back would
    // fail here.
    for (const State state : {State::Planned, State::Done, State::Skipped, State::Blocked}) {
        EXPECT_EQ(OptimizeTask::stateFromRawValue(OptimizeTask::rawValue(state)), state);
    }
    EXPECT_EQ(OptimizeTask::rawValue(State::Skipped), "skipped");
    // Reading is exact about letter case, and an empty text gives no state instead of a default.
    EXPECT_FALSE(OptimizeTask::stateFromRawValue(u"Planned"));
    EXPECT_FALSE(OptimizeTask::stateFromRawValue(u""));
}

TEST(OptimizeParserTest, EqualityAndHashUseAllFields)
{
    const OptimizeTask base{1, QStringLiteral("S"), QStringLiteral("T"), State::Planned};
    // Each entry differs from the base in exactly one field, in the order id, section, title,
    // state, so a field left out of the comparison shows up as an unexpected match.
    const QList<OptimizeTask> others{{2, "S", "T", State::Planned},
                                     {1, "S2", "T", State::Planned},
                                     {1, "S", "T2", State::Planned},
                                     {1, "S", "T", State::Done}};
    QSet<size_t> hashes{qHash(base)};
    EXPECT_EQ(base, (OptimizeTask{1, "S", "T", State::Planned}));
    for (const OptimizeTask &other : others) {
        EXPECT_FALSE(other == base);
        hashes.insert(qHash(other));
    }
    // The base and four variants need five distinct hashes, so a field missing from qHash would
    // lower the count.
    EXPECT_EQ(hashes.size(), 5);
}

TEST(OptimizeParserTest, UnrecognisedTextGivesNoTasks)
{
    // Empty input and a usage message have no section header or marked line; the result is an
    // empty list, not an error.
    EXPECT_TRUE(CleanParsers::parseOptimizeDryRun(QString()).isEmpty());
    EXPECT_TRUE(CleanParsers::parseOptimizeDryRun(QStringLiteral("Usage: mo optimize")).isEmpty());
}

} // namespace
} // namespace kelvo
