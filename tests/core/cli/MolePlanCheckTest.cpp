/*
 * Compares engine output as plain text and starts no process. matchesPlan gets a dry run and a
 * live run and must say whether both list the same removals; matchesAppList gets the live text and
 * the app names asked for. Both tables start from fixtures that match and mostly change one detail
 * through replaced(), so a failing row points at the rule that broke. The fixtures cover two
 * output forms of the engine.
 */
#include "core/cli/MoleUninstallSession.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <stdexcept>

using kelvo::MoleCLI::matchesPlan;

namespace {

// The three indented lines between the header and the closing line are the plan, and they equal
// the three in kLive. The text around them may differ, as the row lines_outside_blocks_free shows.
const char *const kPreview = "Checking 2 app(s)\n"
                             "Files to be removed:\n"
                             "  ~/Applications/Foo.app  12.3MB\n"
                             "  ~/Library/Caches/com.foo  1.2MB\n"
                             "  ~/Applications/Bar.app  4.0MB\n"
                             "Dry run complete: 17.5MB would be freed\n"
                             "Run without --dry-run to remove\n";

const char *const kLive = "Matched 2 app(s):\n"
                          "  Foo\n"
                          "  Bar\n"
                          "Files to be removed:\n"
                          "  ~/Applications/Foo.app  12.3MB\n"
                          "  ~/Library/Caches/com.foo  1.2MB\n"
                          "  ~/Applications/Bar.app  4.0MB\n"
                          "Remove 2 apps (17.5MB)? Enter confirm, ESC cancel: ";

struct PlanCase
{
    // Becomes part of the test's name, so it may hold just ASCII letters, digits and underscores
    // and must be unique within its table.
    const char *name;
    std::string preview;
    std::string live;
    // Number of apps the live text has to announce, in its Matched line and in its prompt. With 3
    // against kLive's 2 the result is false although the blocks agree.
    int count;
    bool expected;

    friend void PrintTo(const PlanCase &c, std::ostream *os) { *os << c.name; }
};

// Works on its own copy and changes the first occurrence alone. In current_ends_at_closing_line
// this removes the divider above "Uninstall dry run complete" and leaves the one below it.
std::string replaced(std::string text, const std::string &from, const std::string &to)
{
    const auto at = text.find(from);
    if (at == std::string::npos) {
        // Without this throw, a row whose search text no longer occurs would run on the unaltered
        // fixture, and one that expects true would pass without testing its variation.
        throw std::logic_error("fixture text not found: " + from);
    }
    return text.replace(at, from.size(), to);
}

// The current release's forms: the matched list, the question, the prompt line in the dry
// run too, and the closing block.
const std::string kCurrentBlock = "Matched 2 app(s):\n"
                                  "  1. Foo  12.3MB  |  Last: 2w ago\n"
                                  "  2. Bar  4.0MB  |  Last: 3mo ago\n"
                                  "\n"
                                  "Proceed with uninstallation? [y/N] \n"
                                  "Files to be removed:\n"
                                  "  ✓ ~/Applications/Foo.app , 12.3MB\n"
                                  "  ✓ ~/Applications/Bar.app , 4.0MB\n"
                                  "➤ Remove 2 apps, 16.3MB  Enter confirm, ESC cancel: ";

// Repeats the whole live text before the closing block, so its plan ends first at the prompt line.
// With that line cut out the divider ends it, and with the first divider gone too, the closing
// line does.
const std::string kCurrentPreview =
    kCurrentBlock + "\n"
                    "======================================================================\n"
                    "Uninstall dry run complete\n"
                    "Would remove 2 apps, 16.3MB\n"
                    "======================================================================\n"
                    "[DRY RUN] Would refresh LaunchServices and update Dock entries\n";

// As std::string these can be joined to literals with +, which two char pointers cannot. They must
// stay below the strings they copy, because globals in one source file are initialised in the
// order they are written.
const std::string P = kPreview;
const std::string L = kLive;
const std::string CP = kCurrentPreview;
const std::string CL = kCurrentBlock;

class MatchesPlanTest : public ::testing::TestWithParam<PlanCase>
{
};

// The rows spell out the rules: the count is positive and agrees with the live text, both blocks
// have a start and an end, their lines are equal apart from outer blanks and empty lines, and the
// live text stops at its prompt.
TEST_P(MatchesPlanTest, ComparesTheRemovalBlocks)
{
    const PlanCase &c = GetParam();
    EXPECT_EQ(
        matchesPlan(QString::fromStdString(c.preview), QString::fromStdString(c.live), c.count),
        c.expected);
}

// matched_twelve_for_two needs the number compared whole, as 12 also ends in 2. In
// crlf_and_unicode_breaks a U+2028 takes the place of a line feed, and the no-break space after it
// counts as indentation. Blanks inside a line still matter: inner_blanks_count has one where the
// preview has two. later_done_line_ignored ends the plan at the first closing line after the
// header.
INSTANTIATE_TEST_SUITE_P(
    Table, MatchesPlanTest,
    ::testing::Values(
        PlanCase{"same_plan", P, L, 2, true},
        PlanCase{"count_zero", P,
                 replaced(replaced(L, "Matched 2", "Matched 0"), "Remove 2", "Remove 0"), 0, false},
        PlanCase{"count_negative", P, L, -1, false},
        PlanCase{"matched_twelve_for_two", P, replaced(L, "Matched 2", "Matched 12"), 2, false},
        PlanCase{"count_differs_from_live", P, L, 3, false},
        PlanCase{"no_matched_line", P, replaced(L, "Matched 2 app(s):\n", ""), 2, false},
        PlanCase{"dry_run_done_before_header", "Dry run complete (earlier)\n" + P, L, 2, false},
        PlanCase{"header_directly_before_done", "Files to be removed:\nDry run complete\n", L, 2,
                 false},
        PlanCase{"preview_without_header", replaced(P, "Files to be removed:\n", ""), L, 2, false},
        PlanCase{"preview_without_done", replaced(P, "Dry run complete", "Finished"), L, 2, false},
        PlanCase{"live_header_is_last_line", P,
                 "Matched 2 app(s):\nRemove 2 apps? Enter confirm, ESC cancel:\n"
                 "Files to be removed:\n",
                 2, false},
        PlanCase{"live_without_header", P, replaced(L, "Files to be removed:\n", ""), 2, false},
        PlanCase{"output_after_prompt", P, L + "\nRemoving Foo…\n", 2, false},
        PlanCase{"prompt_for_other_count", P, replaced(L, "Remove 2", "Remove 3"), 2, false},
        PlanCase{"prompt_line_without_prompt", P,
                 replaced(L, "Enter confirm, ESC cancel: ", "Press any key"), 2, false},
        PlanCase{"indentation_and_blank_lines", P,
                 replaced(replaced(L, "  ~/Applications/Foo.app", "\t\t~/Applications/Foo.app"),
                          "Files to be removed:\n", "Files to be removed:   \n\n\n"),
                 2, true},
        PlanCase{"crlf_and_unicode_breaks", P,
                 replaced(replaced(L, "12.3MB\n", "12.3MB\r\n"), "1.2MB\n", "1.2MB\u2028\u00a0"), 2,
                 true},
        PlanCase{"one_path_differs", P, replaced(L, "Bar.app", "Baz.app"), 2, false},
        PlanCase{"one_size_differs", P, replaced(L, "4.0MB", "4.1MB"), 2, false},
        PlanCase{"letter_case_differs", P, replaced(L, "com.foo", "com.Foo"), 2, false},
        PlanCase{"live_block_one_line_longer", P,
                 replaced(L, "Remove 2", "  ~/Library/Logs/Foo  3KB\nRemove 2"), 2, false},
        PlanCase{"live_block_one_line_shorter", P,
                 replaced(L, "  ~/Applications/Bar.app  4.0MB\n", ""), 2, false},
        PlanCase{"inner_blanks_count", P, replaced(L, "Foo.app  12.3MB", "Foo.app 12.3MB"), 2,
                 false},
        PlanCase{"lines_outside_blocks_free",
                 replaced(P, "Run without --dry-run to remove", "anything at all"),
                 replaced(L, "  Foo\n  Bar\n", "  something else\n"), 2, true},
        PlanCase{"later_done_line_ignored", P + "Dry run complete again\n", L, 2, true},
        PlanCase{"single_app", "Files to be removed:\n  ~/Applications/Foo.app\nDry run complete\n",
                 "Matched 1 app(s):\nFiles to be removed:\n  ~/Applications/Foo.app\n"
                 "Remove 1 app? Enter confirm, ESC cancel:",
                 1, true},
        PlanCase{"current_same_plan", CP, CL, 2, true},
        PlanCase{"current_running_app", CP,
                 replaced(CL, "16.3MB  Enter", "16.3MB [Running]  Enter"), 2, true},
        PlanCase{"current_one_path_differs", CP, replaced(CL, "Bar.app", "Baz.app"), 2, false},
        PlanCase{"current_live_block_longer", CP,
                 replaced(CL, "➤ Remove", "  ✓ ~/Library/Caches/Foo , 3KB\n➤ Remove"), 2, false},
        // The dry run's plan ends at its prompt line, at a divider or at its closing line.
        PlanCase{"current_ends_at_divider",
                 replaced(CP, "➤ Remove 2 apps, 16.3MB  Enter confirm, ESC cancel: \n", ""), CL, 2,
                 true},
        PlanCase{
            "current_ends_at_closing_line",
            replaced(replaced(CP, "➤ Remove 2 apps, 16.3MB  Enter confirm, ESC cancel: \n", ""),
                     "======================================================================\n",
                     ""),
            CL, 2, true},
        PlanCase{"closing_line_in_any_case", replaced(P, "Dry run complete", "DRY RUN COMPLETE"), L,
                 2, true},
        PlanCase{"prompt_line_for_other_count_is_no_end",
                 replaced(CP, "Remove 2 apps, 16.3MB", "Remove 3 apps, 16.3MB"), CL, 2, false},
        PlanCase{"divider_before_header", "=====\n" + CP, CL, 2, false},
        PlanCase{"current_two_apps_for_one", CP, CL, 1, false}),
    [](const ::testing::TestParamInfo<PlanCase> &info) { return std::string(info.param.name); });

struct ListCase
{
    const char *name;
    std::string live;
    // The order is free, but names and rows must pair up one to one, with letter case respected.
    QStringList names;
    bool expected;

    friend void PrintTo(const ListCase &c, std::ostream *os) { *os << c.name; }
};

class MatchesAppListTest : public ::testing::TestWithParam<ListCase>
{
};

// Equal counts are not enough for a match: in same_app_twice two rows stand against two names, but
// both rows say Foo and Visual Studio Code has none.
TEST_P(MatchesAppListTest, ComparesTheMatchedApps)
{
    const ListCase &c = GetParam();
    EXPECT_EQ(kelvo::MoleCLI::matchesAppList(QString::fromStdString(c.live), c.names), c.expected);
}

// The text as it stands while the question waits for its answer, before any file list. The second
// name contains single blanks, so a name has to be cut where the size column begins and not at the
// first blank.
const std::string kAsked = "Matched 2 app(s):\n"
                           "  1. Foo  12.3MB  |  Last: 2w ago\n"
                           "  2. Visual Studio Code  412.5MB  |  Last: 3mo ago\n"
                           "\n"
                           "Proceed with uninstallation? [y/N] ";

// another_app asks for Visual Studio against a row for Visual Studio Code, so a matching prefix
// must not pass. In rows_beyond_the_count the header says 1 and one name is given, yet a second
// row follows and the answer is false. no_names is refused although zero equals zero.
INSTANTIATE_TEST_SUITE_P(
    Table, MatchesAppListTest,
    ::testing::Values(
        ListCase{"same_apps", kAsked, {"Foo", "Visual Studio Code"}, true},
        ListCase{"any_order", kAsked, {"Visual Studio Code", "Foo"}, true},
        ListCase{"another_app", kAsked, {"Foo", "Visual Studio"}, false},
        ListCase{"one_app_fewer", kAsked, {"Foo"}, false},
        ListCase{"one_app_more", kAsked, {"Foo", "Visual Studio Code", "Bar"}, false},
        ListCase{
            "rows_beyond_the_count", replaced(kAsked, "Matched 2", "Matched 1"), {"Foo"}, false},
        ListCase{"fewer_rows_than_the_count",
                 replaced(kAsked, "  2. Visual Studio Code  412.5MB  |  Last: 3mo ago\n", ""),
                 {"Foo", "Visual Studio Code"},
                 false},
        ListCase{"same_app_twice",
                 replaced(kAsked, "Visual Studio Code  412", "Foo  412"),
                 {"Foo", "Visual Studio Code"},
                 false},
        ListCase{"no_matched_line",
                 replaced(kAsked, "Matched 2 app(s):\n", ""),
                 {"Foo", "Visual Studio Code"},
                 false},
        ListCase{"name_without_size", "Matched 1 app(s):\n1. Foo\n", {"Foo"}, true},
        ListCase{"unnumbered_rows", "Matched 1 app(s):\n  • Foo\n", {"Foo"}, false},
        ListCase{"letter_case_counts", "Matched 1 app(s):\n1. foo  1KB\n", {"Foo"}, false},
        ListCase{"no_names", "Matched 0 app(s):\n", {}, false}),
    [](const ::testing::TestParamInfo<ListCase> &info) { return std::string(info.param.name); });

} // namespace
