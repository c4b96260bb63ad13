#include "core/cli/MoleUninstallSession.h"

#include <gtest/gtest.h>

#include <stdexcept>

using kelvo::MoleCLI::matchesPlan;

namespace {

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
    const char *name;
    std::string preview;
    std::string live;
    int count;
    bool expected;

    friend void PrintTo(const PlanCase &c, std::ostream *os) { *os << c.name; }
};

std::string replaced(std::string text, const std::string &from, const std::string &to)
{
    const auto at = text.find(from);
    if (at == std::string::npos) {
        throw std::logic_error("fixture text not found: " + from);
    }
    return text.replace(at, from.size(), to);
}

const std::string P = kPreview;
const std::string L = kLive;

class MatchesPlanTest : public ::testing::TestWithParam<PlanCase>
{
};

TEST_P(MatchesPlanTest, ComparesTheRemovalBlocks)
{
    const PlanCase &c = GetParam();
    EXPECT_EQ(
        matchesPlan(QString::fromStdString(c.preview), QString::fromStdString(c.live), c.count),
        c.expected);
}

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
                 1, true}),
    [](const ::testing::TestParamInfo<PlanCase> &info) { return std::string(info.param.name); });

} // namespace
