#include "core/services/UpdateChecker.h"

#include "core/cli/CLIError.h"
#include "core/models/JsonError.h"
#include "platform/SystemTools.h"
#include "support/AsyncWait.h"
#include "support/CaseNames.h"
#include "support/FakeBrew.h"
#include "support/QtPrinters.h"
#include "support/TestEnvironment.h"

#include <QFileInfo>

#include <gtest/gtest.h>

namespace kelvo {
namespace {

using test::FakeBrew;

// An empty vector and an empty optional mean different things here: the first expects a report
// that parses to zero items, the second a report that throws.
struct ParseCase
{
    const char *name;
    const char *report;
    // The items as "id|version|latest|cask|pinned", or nothing when the report is refused.
    std::optional<std::vector<const char *>> items;
};

// Gives one line such as casks/firefox|1.0|2.0|cask|free. The arg() call with several strings
// fills its markers in a single pass, so a percent sign inside an id is not mistaken for a marker.
std::string describe(const AppUpdateItem &item)
{
    return QStringLiteral("%1|%2|%3|%4|%5")
        .arg(item.id, item.version, item.latest, item.isCask ? QStringLiteral("cask") : "formula",
             item.pinned ? QStringLiteral("pinned") : "free")
        .toStdString();
}

// The check ends with a CLIError of that kind.
void expectFailure(QFuture<QList<AppUpdateItem>> check, CLIError::Kind kind)
{
    // Comes first because waitForFinished() below would block for as long as the check hangs. A
    // failed ASSERT leaves this helper, not the calling test.
    ASSERT_TRUE(test::waitForFuture(check));
    try {
        // Rethrows the exception stored in the future. A type other than CLIError passes the
        // handler below and is left for GoogleTest to report.
        check.waitForFinished();
        ADD_FAILURE() << "the check must fail";
    } catch (const CLIError &error) {
        EXPECT_EQ(error.kind(), kind);
    }
}

class HomebrewParse : public ::testing::TestWithParam<ParseCase>
{
};

TEST_P(HomebrewParse, ReadsTheReportOrRefusesItWhole)
{
    const ParseCase &c = GetParam();
    if (!c.items) {
        EXPECT_THROW(UpdateChecker::parse(QString::fromUtf8(c.report)), CLIError);
        // EXPECT_THROW proves the type but does not hand over the exception, so the same text is
        // parsed a second time to read its kind.
        try {
            UpdateChecker::parse(QString::fromUtf8(c.report));
        } catch (const CLIError &error) {
            EXPECT_EQ(error.kind(), CLIError::Kind::EmptyOutput);
        }
        return;
    }
    const QList<AppUpdateItem> items = UpdateChecker::parse(QString::fromUtf8(c.report));
    std::vector<std::string> got;
    for (const AppUpdateItem &item : items) {
        got.push_back(describe(item));
        EXPECT_EQ(item.source, UpdateSource::Homebrew);
        EXPECT_FALSE(item.downloadURL.has_value());
        EXPECT_FALSE(item.appPath.has_value());
        // Ties the two fields together: for the id casks/firefox the name must be firefox, without
        // the kind in front.
        EXPECT_TRUE(item.id.endsWith(QLatin1Char('/') + item.name));
    }
    // Both sides are std::string here, so texts are compared and not the addresses of the
    // literals. The order of the items counts too.
    EXPECT_EQ(got, std::vector<std::string>(c.items->begin(), c.items->end()));
}

// Needs a name of its own: writing {} in that place of a ParseCase would make an empty optional,
// which stands for a refused report.
const std::vector<const char *> none;

// The rows spell out the parser's rules. An entry it cannot accept, such as a name with a space or
// four segments, refuses the whole report, even beside good entries. Unreadable installed versions
// merely become Unknown, and a pinned value that is not a JSON boolean counts as free. A token
// wins over a name, and casks come before formulae whatever the key order. Of two entries for one
// cask the first stays: zoom 1 to 2 followed by zoom 0 to 3 leaves casks/zoom|1|2.
INSTANTIATE_TEST_SUITE_P(
    Cases, HomebrewParse,
    ::testing::Values(
        ParseCase{"only empty formulae", R"({"formulae":[]})", none},
        ParseCase{"empty object", "{}", std::nullopt},
        ParseCase{"no kind key", R"({"other":[]})", std::nullopt},
        ParseCase{"top level array", R"([{"casks":[]}])", std::nullopt},
        ParseCase{"casks and an unrelated key",
                  R"({"casks":[{"name":"firefox","installed_versions":["1.0"],)"
                  R"("current_version":"2.0"}],"x":1})",
                  std::vector{"casks/firefox|1.0|2.0|cask|free"}},
        ParseCase{"formulae holding an object", R"({"formulae":{"name":"a"}})", std::nullopt},
        ParseCase{"formulae null", R"({"casks":[],"formulae":null})", std::nullopt},
        ParseCase{"entry not an object", R"({"formulae":["git"]})", std::nullopt},
        ParseCase{"three segments",
                  R"({"formulae":[{"name":"owner/tap/tool","current_version":"2"}]})",
                  std::vector{"formulae/owner/tap/tool|Unknown|2|formula|free"}},
        ParseCase{"four segments", R"({"formulae":[{"name":"a/b/c/d","current_version":"2"}]})",
                  std::nullopt},
        ParseCase{"leading hyphen", R"({"formulae":[{"name":"-h","current_version":"2"}]})",
                  std::nullopt},
        ParseCase{"two dots", R"({"formulae":[{"name":"a..b","current_version":"2"}]})",
                  std::nullopt},
        ParseCase{"a space", R"({"formulae":[{"name":"a b","current_version":"2"}]})",
                  std::nullopt},
        ParseCase{"trailing line feed", R"({"formulae":[{"name":"git\n","current_version":"2"}]})",
                  std::nullopt},
        ParseCase{"no name", R"({"formulae":[{"current_version":"2"}]})", std::nullopt},
        ParseCase{"token not text",
                  R"({"casks":[{"token":5,"name":"firefox","current_version":"2"}]})",
                  std::nullopt},
        ParseCase{"token before name",
                  R"({"casks":[{"name":"Firefox App","token":"firefox","current_version":"2"}]})",
                  std::vector{"casks/firefox|Unknown|2|cask|free"}},
        ParseCase{"no current version", R"({"formulae":[{"name":"git"}]})", std::nullopt},
        ParseCase{"current version not text",
                  R"({"formulae":[{"name":"git","current_version":2}]})", std::nullopt},
        ParseCase{"duplicate cask",
                  R"({"casks":[{"token":"zoom","installed_versions":"1","current_version":"2"},)"
                  R"({"token":"zoom","installed_versions":"0","current_version":"3"}]})",
                  std::vector{"casks/zoom|1|2|cask|free"}},
        ParseCase{
            "formula and cask of one name",
            R"({"formulae":[{"name":"mole","current_version":"2"}],)"
            R"("casks":[{"token":"mole","current_version":"2"}]})",
            std::vector{"casks/mole|Unknown|2|cask|free", "formulae/mole|Unknown|2|formula|free"}},
        ParseCase{"installed versions joined",
                  R"({"formulae":[{"name":"git","installed_versions":["1.0","1.1"],)"
                  R"("current_version":"2"}]})",
                  std::vector{"formulae/git|1.0, 1.1|2|formula|free"}},
        ParseCase{"installed versions not all text",
                  R"({"formulae":[{"name":"git","installed_versions":["1.0",2],)"
                  R"("current_version":"2"}]})",
                  std::vector{"formulae/git|Unknown|2|formula|free"}},
        ParseCase{"pinned as text",
                  R"({"formulae":[{"name":"git","pinned":"true","current_version":"2"},)"
                  R"({"name":"node","pinned":true,"current_version":"22"}]})",
                  std::vector{"formulae/git|Unknown|2|formula|free",
                              "formulae/node|Unknown|22|formula|pinned"}},
        ParseCase{
            "casks before formulae whatever the key order",
            R"({"formulae":[{"name":"b","current_version":"1"},)"
            R"({"name":"a","current_version":"1"}],"casks":[{"token":"c","current_version":"1"}]})",
            std::vector{"casks/c|Unknown|1|cask|free", "formulae/b|Unknown|1|formula|free",
                        "formulae/a|Unknown|1|formula|free"}},
        ParseCase{"one bad entry among good ones",
                  R"({"formulae":[{"name":"git","current_version":"2"},{"name":"x y",)"
                  R"("current_version":"2"}]})",
                  std::nullopt}),
    test::CaseName());

// Text that is no JSON throws a different type from JSON of the wrong shape, so code that handles
// just CLIError does not catch this one.
TEST(HomebrewParseText, NotJsonIsTheReadersError)
{
    EXPECT_THROW(UpdateChecker::parse(QStringLiteral("Error: no such command")), JsonError);
}

TEST(HomebrewLookup, TakesTheFirstExecutableAndRunsNothingWithoutOne)
{
    const QString dir = test::makeTempDir(QStringLiteral("lookup"));
    const QString first = dir + QStringLiteral("/first");
    const QString second = test::writeScript(dir + QStringLiteral("/second"),
                                             QStringLiteral("touch '%1/ran'\n").arg(dir));
    // The file exists at the preferred path but cannot be run, so the lookup must go on to the
    // second path.
    test::writeFile(first, "not executable");
    SystemTools::table().setOverride(QStringLiteral("/opt/homebrew/bin/brew"), first);
    SystemTools::table().setOverride(QStringLiteral("/usr/local/bin/brew"), second);
    EXPECT_EQ(UpdateChecker::brew(), second);

    // Folders normally carry the execute permission as well, so testing that permission alone
    // would accept this one.
    SystemTools::table().setOverride(QStringLiteral("/usr/local/bin/brew"), dir);
    EXPECT_FALSE(UpdateChecker::brew().has_value()) << "a folder is no executable";

    // With neither path usable the check still returns a future, and the failure arrives through
    // it with the same kind as a refused report.
    expectFailure(UpdateChecker::available(), CLIError::Kind::EmptyOutput);
    // The script would have left this file behind, so its absence shows that looking the script up
    // did not start it.
    EXPECT_FALSE(QFileInfo::exists(dir + QStringLiteral("/ran")));
    SystemTools::table().clearOverrides();
}

TEST(HomebrewOutdated, RunsBrewWithTheFixedArgumentsAndEnvironment)
{
    FakeBrew brew;
    brew.setOutput(QStringLiteral("outdated"),
                   R"({"formulae":[{"name":"mole","installed_versions":["1.0"],)"
                   R"("current_version":"1.1"}],"casks":[]})");
    const QFuture<QList<AppUpdateItem>> check = UpdateChecker::available();
    ASSERT_TRUE(test::waitForFuture(check));
    const QList<AppUpdateItem> items = check.result();
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0].id, QStringLiteral("formulae/mole"));

    const auto runs = brew.runs();
    ASSERT_EQ(runs.size(), 1);
    EXPECT_EQ(runs[0].arguments, (QStringList{"outdated", "--json=v2"}));
    // The whole map is compared, so a variable leaking in from the test process would fail the
    // test just as a lost one would.
    const QMap<QString, QString> expected{
        {"PATH", "/opt/homebrew/bin:/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin"},
        {"HOMEBREW_NO_ANALYTICS", "1"},
        {"HOMEBREW_NO_INSTALL_CLEANUP", "1"},
        {"NONINTERACTIVE", "1"}};
    EXPECT_EQ(runs[0].environment, expected);
    EXPECT_EQ(UpdateChecker::environment(), expected);
}

TEST(HomebrewOutdated, ReadsStandardOutputOnly)
{
    FakeBrew brew;
    brew.setOutput(QStringLiteral("outdated"), R"({"formulae":[]})");
    // A warning on standard error must not spoil the report.
    brew.setErrorOutput(QStringLiteral("outdated"), "Warning: some taps are old\n");
    // Were both streams mixed, the text would no longer be JSON and result() would throw instead
    // of giving an empty list.
    const QFuture<QList<AppUpdateItem>> check = UpdateChecker::available();
    ASSERT_TRUE(test::waitForFuture(check));
    EXPECT_TRUE(check.result().isEmpty());
}

TEST(HomebrewOutdated, ANonZeroExitOrATimeOutFailsTheCheck)
{
    FakeBrew brew;
    brew.setOutput(QStringLiteral("outdated"), R"({"formulae":[]})");
    // The output stays a valid report, which shows that the exit code decides before the text
    // does.
    brew.setExitCode(1);
    expectFailure(UpdateChecker::available(), CLIError::Kind::NonZeroExit);

    // Back to success, so that the time limit is the one thing left to fail: the run sleeps 30
    // seconds against a limit of 0.5.
    brew.setExitCode(0);
    brew.setSleepSeconds(30);
    expectFailure(UpdateChecker::available(0.5), CLIError::Kind::TimedOut);
}

} // namespace
} // namespace kelvo
