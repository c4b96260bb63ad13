/*
 * Checks how launchctl's text becomes overrides and loaded labels, and which labels are accepted
 * at all. The two parsers are fed literal output, one named case at a time; the reads that run the
 * tool go through FakeLaunchctl, which answers while the object lives. The two reads treat failure
 * differently: overrides pass the error on to the caller, while loaded labels turn it into an
 * empty set.
 */
#include "core/services/KelvoTool.h"

#include "core/cli/CLIError.h"
#include "core/cli/LaunchError.h"
#include "support/AsyncWait.h"
#include "support/CaseNames.h"
#include "support/FakeLaunchctl.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>
#include <unistd.h>

using namespace kelvo;
using namespace kelvo::test;

namespace {

// expected maps a label to whether its service is enabled, so "disabled" and "true" both come out
// as false.
struct OverridesCase
{
    std::string name;
    QString output;
    KelvoTool::Overrides expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the same namespace as the
// type. A failure then prints the case name.
void PrintTo(const OverridesCase &c, std::ostream *os)
{
    *os << c.name;
}

class ParseOverrides : public ::testing::TestWithParam<OverridesCase>
{
};

// The whole map is compared, so a line that should be skipped must leave no entry behind.
TEST_P(ParseOverrides, ReadsTheOverrideLinesOfAnySection)
{
    EXPECT_EQ(KelvoTool::parseOverrides(GetParam().output), GetParam().expected);
}

// A line counts only if it splits at "=>" into exactly two parts and the second is one of four
// lower-case words; "a => x => enabled" has three parts and gives nothing. Space around the label
// goes first, then the outer quotes only, so the quotes around b in "a "b" c" survive. A repeated
// label keeps its last value.
INSTANTIATE_TEST_SUITE_P(
    Lines, ParseOverrides,
    ::testing::Values(
        OverridesCase{"the tool's own form",
                      "disabled services = {\n\t\"com.example.a\" => disabled\n"
                      "\t\"com.example.b\" => enabled\n}\n",
                      {{"com.example.a", false}, {"com.example.b", true}}},
        OverridesCase{"a later line wins",
                      "\"com.example.a\" => enabled\n\"com.example.a\" => disabled\n",
                      {{"com.example.a", false}}},
        OverridesCase{"true is disabled and false enabled",
                      "\"com.example.t\" => true\n\"com.example.f\" => false\n",
                      {{"com.example.t", false}, {"com.example.f", true}}},
        OverridesCase{"other words are skipped",
                      "\"com.example.a\" => Enabled\n\"com.example.b\" => yes\n",
                      {}},
        OverridesCase{"two separators", "\"com.example.a\" => x => enabled\n", {}},
        OverridesCase{"a tab-indented quoted label",
                      "\t\t\"com.example.tab\"\t=>\tdisabled",
                      {{"com.example.tab", false}}},
        OverridesCase{"CR LF line ends",
                      "\"com.example.a\" => enabled\r\n\"com.example.b\" => disabled\r\n",
                      {{"com.example.a", true}, {"com.example.b", false}}},
        OverridesCase{
            "quotes inside a label stay", "\"a \"b\" c\" => enabled", {{"a \"b\" c", true}}},
        OverridesCase{
            "nothing before the separator is the empty label", "  \"\" => enabled", {{"", true}}},
        OverridesCase{"no override line", "gui/501 = {\n}\n", {}}),
    CaseName());

struct LabelsCase
{
    std::string name;
    QString output;
    QSet<QString> expected;
};

void PrintTo(const LabelsCase &c, std::ostream *os)
{
    *os << c.name;
}

class ParseLoadedLabels : public ::testing::TestWithParam<LabelsCase>
{
};

TEST_P(ParseLoadedLabels, TakesTheThirdFieldOfThreeFieldLinesInTheServicesBlock)
{
    EXPECT_EQ(KelvoTool::parseLoadedLabels(GetParam().output), GetParam().expected);
}

// The line "512 0 com.example.a" has three fields and yields the third; a bare label has one and
// "1 0 x y" has four, so both are passed over. In "only the first block" no closing brace comes
// before the second header, yet com.example.b is absent: the header ends the reading as well as
// the brace does.
INSTANTIATE_TEST_SUITE_P(
    Blocks, ParseLoadedLabels,
    ::testing::Values(
        LabelsCase{"tab-separated and dash lines",
                   "gui/501 = {\n\tservices = {\n\t\t512\t0\tcom.example.a\n"
                   "\t\t-\t78\tcom.example.b\n\t}\n}\n",
                   {"com.example.a", "com.example.b"}},
        LabelsCase{"a bare label adds nothing", "services = {\n\tcom.example.a\n\t1 0 x y\n}", {}},
        LabelsCase{"no block", "gui/501 = {\n\t1\t0\tcom.example.a\n}\n", {}},
        LabelsCase{"labels after the first brace are not read",
                   "services = {\n\t1\t0\tcom.example.a\n}\n\t2\t0\tcom.example.b\n",
                   {"com.example.a"}},
        LabelsCase{"only the first block",
                   "services = {\n\t1\t0\tcom.example.a\nservices = {\n\t2\t0\tcom.example.b\n}",
                   {"com.example.a"}},
        LabelsCase{"CR LF line ends",
                   "services = {\r\n\t1\t0\tcom.example.a\r\n}\r\n",
                   {"com.example.a"}}),
    CaseName());

TEST(KelvoTool, NamesTheUsersGuiDomain)
{
    // For user id 501 this is gui/501, the domain seen in the parser cases.
    EXPECT_EQ(KelvoTool::domainTarget(), QStringLiteral("gui/%1").arg(::getuid()));
}

TEST(KelvoTool, AcceptsOnlyPlainLabelsOutsideTheSystemsOwn)
{
    // "a1" passes and "a" does not, so two characters are the minimum, and the first must be a
    // letter or digit. "agent\n" has its own case because $ in a regular expression can also match
    // just before a final newline. The com.apple. prefix is refused even with nothing after it.
    const std::pair<QString, bool> cases[] = {
        {"com.example.agent", true},
        {"a1", true},
        {"9_x-y.z", true},
        {"a", false},
        {"-agent", false},
        {".agent", false},
        {"com.example agent", false},
        {"agent\n", false},
        {"com.apple.agent", false},
        {"com.apple.", false},
        {"", false},
        {"agent/../x", false},
    };
    for (const auto &[label, accepted] : cases) {
        EXPECT_EQ(KelvoTool::acceptsLabel(label), accepted) << label.toStdString();
    }
}

TEST(KelvoTool, ReadsTheOverridesThroughLaunchctl)
{
    FakeLaunchctl launchctl;
    launchctl.setOverrides({{"com.example.on", true}, {"com.example.off", false}});
    const QFuture<KelvoTool::Overrides> read = KelvoTool::overrides();
    ASSERT_TRUE(waitForFuture(read));
    EXPECT_EQ(read.result(),
              (KelvoTool::Overrides{{"com.example.on", true}, {"com.example.off", false}}));
    // Comparing the full call list also proves that one read runs the tool once.
    EXPECT_EQ(launchctl.calls(),
              QStringList{QStringLiteral("print-disabled ") + KelvoTool::domainTarget()});
}

TEST(KelvoTool, OverrideReadFailuresReachTheCaller)
{
    {
        FakeLaunchctl launchctl;
        launchctl.failWith(QStringLiteral("print-disabled"), 3);
        // FAIL() sits after the call, so a read that returns normally fails the test instead of
        // slipping past the catch. Each fake has its own block, so its settings end there and the
        // last check runs without one.
        try {
            KelvoTool::overridesSync();
            FAIL() << "no error";
        } catch (const CLIError &error) {
            EXPECT_EQ(error.kind(), CLIError::Kind::NonZeroExit);
            EXPECT_EQ(error.exitStatus(), 3);
        }
    }
    {
        FakeLaunchctl launchctl;
        launchctl.sleepIn(QStringLiteral("print-disabled"), 20);
        StartupToolLimits limits;
        // Far below the fake's delay of 20, so the read can only end by running into the limit.
        limits.launchctlRead = 0.3;
        try {
            KelvoTool::overridesSync(limits);
            FAIL() << "no error";
        } catch (const CLIError &error) {
            EXPECT_EQ(error.kind(), CLIError::Kind::TimedOut);
        }
    }
    // This machine has no launchctl at all.
    EXPECT_THROW(KelvoTool::overridesSync(), LaunchError);
}

TEST(KelvoTool, LoadedLabelsComeFromPrintAndAFailureGivesNone)
{
    // No fake exists yet, so the tool cannot be launched. overridesSync() throws LaunchError in
    // that state; this read gives the empty set.
    EXPECT_TRUE(KelvoTool::loadedLabelsSync().isEmpty());
    FakeLaunchctl launchctl;
    launchctl.setLoaded({QStringLiteral("com.example.a-sparkle-updater")});
    EXPECT_EQ(KelvoTool::loadedLabelsSync(),
              QSet<QString>{QStringLiteral("com.example.a-sparkle-updater")});
    // The fake still has a label loaded, so the empty result comes from the exit status and not
    // from an empty listing.
    launchctl.failWith(QStringLiteral("print"), 1);
    EXPECT_TRUE(KelvoTool::loadedLabelsSync().isEmpty());
}

} // namespace
