/*
 * Checks how a macOS background item report becomes startup items, in three layers: parsing the
 * report's text, merging the result with items already listed, and running the tool that prints
 * it. record() and section() build the text and item() the expected value, so a table case reads
 * as header plus records in, items out. The last layer redirects the tool's path in a shared
 * table, which its fixture puts back after each test. There, read() turns the tool's future into a
 * value or a failure that a test can compare.
 */
#include "core/services/BackgroundItemsScanner.h"

#include "core/cli/CLIError.h"
#include "platform/SystemTools.h"
#include "support/AppFixtures.h"
#include "support/AsyncWait.h"
#include "support/CaseNames.h"
#include "support/QtPrinters.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <unistd.h>

using namespace kelvo;
using namespace kelvo::test;
namespace Scanner = kelvo::BackgroundItemsScanner;
using Kind = StartupItem::Kind;

namespace {

// One record of the report as the tool prints it.
QString record(const QString &type, const QString &name, const QString &url,
               const QString &identifier, const QString &disposition)
{
    // The numbers follow the order of the arguments, not of the lines. All five go into one arg()
    // call, so a value that itself holds a percent sign and digits, such as Foo%20Bar.app, is
    // copied as it is and not searched for placeholders again.
    return QStringLiteral(" #1:\n"
                          "                 UUID: 8A2F3C1E-0000-4000-8000-000000000001\n"
                          "                 Name: %2\n"
                          "       Developer Name: Example\n"
                          "                 Type: %1\n"
                          "          Disposition: %5\n"
                          "           Identifier: %4\n"
                          "                  URL: %3\n"
                          "           Generation: 1\n")
        .arg(type, name, url, identifier, disposition);
}

QString section(const QString &uid)
{
    // The uid in this header decides whether the records after it count, so it has to stand before
    // them.
    return QStringLiteral("========================\n Records for UID %1 : 8A2F\n"
                          "========================\n")
        .arg(uid);
}

const QString kOn = "[enabled, allowed, visible, notified]";

StartupItem item(const QString &identifier, const QString &name, const QString &path,
                 std::optional<bool> allowed, Kind kind)
{
    // The identifier goes in twice, plain and with a prefix as the item's id: com.foo gives
    // btm-com.foo. The merge test below compares those ids.
    return {"btm-" + identifier, name, path, identifier, allowed, kind, "Managed by macOS"};
}

struct ReportCase
{
    std::string name;
    QString report;
    QList<StartupItem> expected;
};

// GoogleTest finds this overload through the namespace of ReportCase, so the two have to stay
// together. Without it a failing case would be printed as raw bytes.
void PrintTo(const ReportCase &c, std::ostream *os)
{
    *os << c.name;
}

class ParseReport : public ::testing::TestWithParam<ReportCase>
{
};

// The user is fixed at 501, so in the table section 501 is the user's own, 0 and -2 belong to the
// system and 502 to somebody else. Whole lists are compared, so an extra item or a different order
// fails too.
TEST_P(ParseReport, KeepsTheUsersAndTheSystemsRecords)
{
    EXPECT_EQ(Scanner::parseReport(GetParam().report, 501), GetParam().expected);
}

// The trailing slash matters: the expected path is /Applications/Foo.app without it.
const QString kApp = "file:///Applications/Foo.app/";

// A negative word decides off even next to a positive one, so [disabled, allowed] gives false,
// while [enabled, notified] or [allowed] alone leaves the state empty. An embedded login item is
// reported under the bundle that contains it, so Helper.app inside Foo.app gets the path
// /Applications/Foo.app. In the leak case record 2 has no type, URL or disposition; were those
// carried over from record 1, Bar would show up as a second item.
INSTANTIATE_TEST_SUITE_P(
    Table, ParseReport,
    ::testing::Values(
        ReportCase{"all four words give on",
                   section("501") + record("app", "Foo", kApp, "com.foo", kOn),
                   {item("com.foo", "Foo", "/Applications/Foo.app", true, Kind::Managed)}},
        ReportCase{"disallowed is off",
                   section("501") +
                       record("app", "Foo", kApp, "com.foo", "[enabled, disallowed, visible]"),
                   {item("com.foo", "Foo", "/Applications/Foo.app", false, Kind::Managed)}},
        ReportCase{"disabled wins over allowed",
                   section("501") + record("app", "Foo", kApp, "com.foo", "[disabled, allowed]"),
                   {item("com.foo", "Foo", "/Applications/Foo.app", false, Kind::Managed)}},
        ReportCase{"enabled without allowed is unknown",
                   section("501") + record("app", "Foo", kApp, "com.foo", "[enabled, notified]"),
                   {item("com.foo", "Foo", "/Applications/Foo.app", std::nullopt, Kind::Managed)}},
        ReportCase{"allowed alone is unknown",
                   section("501") + record("app", "Foo", kApp, "com.foo", "[allowed]"),
                   {item("com.foo", "Foo", "/Applications/Foo.app", std::nullopt, Kind::Managed)}},
        ReportCase{"a login item",
                   section("501") + record("login item", "Foo", kApp, "com.foo", kOn),
                   {item("com.foo", "Foo", "/Applications/Foo.app", true, Kind::Login)}},
        ReportCase{
            "an embedded login item is managed",
            section("501") + record("Login Item (embedded)", "Helper",
                                    "file:///Applications/Foo.app/Contents/Library/LoginItems/"
                                    "Helper.app/",
                                    "com.foo.helper", kOn),
            {item("com.foo.helper", "Helper", "/Applications/Foo.app", true, Kind::Managed)}},
        ReportCase{"an agent outside any bundle keeps its path",
                   section("501") + record("agent", "Sync",
                                           "file:///Library/LaunchAgents/com.sync.plist",
                                           "com.sync", kOn),
                   {item("com.sync", "Sync", "/Library/LaunchAgents/com.sync.plist", true,
                         Kind::Managed)}},
        ReportCase{"an escaped URL",
                   section("501") + record("app", "Foo Bar", "file:///Applications/Foo%20Bar.app/",
                                           "com.fb", kOn),
                   {item("com.fb", "Foo Bar", "/Applications/Foo Bar.app", true, Kind::Managed)}},
        ReportCase{"the system's sections are kept",
                   section("-2") + record("daemon", "D", "file:///Library/D.plist", "d.d", kOn) +
                       section("0") + record("daemon", "E", "file:///Library/E.plist", "e.e", kOn),
                   {item("d.d", "D", "/Library/D.plist", true, Kind::Managed),
                    item("e.e", "E", "/Library/E.plist", true, Kind::Managed)}},
        ReportCase{"another user's section is dropped",
                   section("502") + record("app", "Foo", kApp, "com.foo", kOn),
                   {}},
        ReportCase{"a record before the first header is dropped",
                   record("app", "Foo", kApp, "com.foo", kOn) + section("501"),
                   {}},
        ReportCase{"fields never leak into the next record",
                   section("501") + record("app", "Foo", kApp, "com.foo", kOn) +
                       " #2:\n   UUID: 2\n   Name: Bar\n   Identifier: com.bar\n",
                   {item("com.foo", "Foo", "/Applications/Foo.app", true, Kind::Managed)}},
        ReportCase{"a URL that is not a file URL",
                   section("501") +
                       record("app", "Foo", "https://example.com/Foo.app", "com.foo", kOn),
                   {}},
        ReportCase{"an empty name", section("501") + record("app", "", kApp, "com.foo", kOn), {}},
        ReportCase{"uninstalled",
                   section("501") + record("app (uninstalled)", "Foo", kApp, "com.foo", kOn),
                   {}},
        ReportCase{"Kelvo and the engine's app",
                   section("501") + record("app", "Kelvo", kApp, "app.kelvo.mac", kOn) +
                       record("app", "Mole", "file:///Applications/Mole.app/", "x.mole", kOn),
                   {}},
        ReportCase{"CR LF lines",
                   QString(section("501") + record("app", "Foo", kApp, "com.foo", kOn))
                       .replace("\n", "\r\n"),
                   {item("com.foo", "Foo", "/Applications/Foo.app", true, Kind::Managed)}}),
    CaseName());

TEST(RegistrationReport, AUsersSectionIsKeptOnlyForThatUser)
{
    // The same report is read for two users, which shows that the filter follows the uid passed in
    // and not a fixed one.
    const QString report = section("502") + record("app", "Foo", kApp, "com.foo", kOn);
    EXPECT_EQ(Scanner::parseReport(report, 502).size(), 1);
    EXPECT_TRUE(Scanner::parseReport(report, 501).isEmpty());
}

TEST(RegistrationReport, MergeReplacesHelpersAndSkipsWhatIsListed)
{
    // Three bundles are written to disk and Gone.app is not, which is why the report's item for it
    // drops out of the merge.
    const QString apps = makeTempDir("apps");
    const QString foo = writeAppBundle(apps + "/Foo.app", "com.foo");
    const QString bar = writeAppBundle(apps + "/Bar.app", "com.bar");
    const QString baz = writeAppBundle(apps + "/Baz.app", "com.baz");
    // The helper has no on or off state, while the report's item for the same bundle says on.
    // Replacing the helper brings that state into the list.
    const StartupItem helper{"bundle-" + foo, "Foo",        foo,           "com.foo",
                             std::nullopt,    Kind::Helper, "Login helper"};
    // Bar is listed as a login item, Baz only as a background app. That makes the difference for
    // the two login records below: Bar's is already covered, Baz's is new.
    const StartupItem login{"login-7", "Bar", bar, "com.bar", true, Kind::Login, std::nullopt};
    const StartupItem background{"com.baz",           "Baz",       baz, "com.baz", true,
                                 Kind::BackgroundApp, std::nullopt};

    // Of nine items four remain. Gone is dropped, the helper gives way to the first com.foo, and
    // the second com.foo repeats its id. bar-login is covered by login-7, baz-login is kept beside
    // the background app, and baz-managed adds nothing to a path that is already listed.
    const QList<StartupItem> merged = Scanner::merge(
        {helper, login, background},
        {item("gone", "Gone", apps + "/Gone.app", true, Kind::Managed),
         // Same path as the helper and also listed under its id: the helper still goes.
         item("com.foo", "Foo", foo, true, Kind::Managed),
         item("com.foo", "Foo again", foo, true, Kind::Managed),
         item("bar-login", "Bar", bar, true, Kind::Login),
         item("baz-login", "Baz", baz, true, Kind::Login),
         item("baz-managed", "Baz", baz, true, Kind::Managed)});
    QStringList ids;
    for (const StartupItem &each : merged) {
        ids << each.id;
    }
    // The order counts and is not the report's: Foo came before Baz there, yet the names expected
    // here run Bar, Baz, Baz, Foo.
    EXPECT_EQ(ids, (QStringList{"login-7", "com.baz", "btm-baz-login", "btm-com.foo"}));
}

// Lets a script answer in place of the system's sfltool, so output, exit code and duration are up
// to the test. Call sfltool() before read(), since the tool is started by read().
class DetailedItemsTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // Mapping the path to itself undoes the redirection. Otherwise a later test in the same
        // process would still run the last script.
        SystemTools::table().setOverride("/usr/bin/sfltool", "/usr/bin/sfltool");
    }

    void sfltool(const QString &body)
    {
        SystemTools::table().setOverride("/usr/bin/sfltool",
                                         writeScript(makeTempDir("sfltool") + "/sfltool", body));
    }

    // The report's items, or the failure's kind and description.
    std::variant<QList<StartupItem>, std::pair<CLIError::Kind, QString>>
    read(const StartupToolLimits &limits = {})
    {
        QFuture<QList<StartupItem>> report = Scanner::detailedItems(limits);
        // EXPECT and not ASSERT, because ASSERT returns without a value and would not compile in
        // this function.
        EXPECT_TRUE(waitForFuture(report, 30000));
        try {
            // Rethrows what the task threw, so it has to sit inside the try. Only a CLIError
            // becomes a value; another exception passes through and fails the test.
            report.waitForFinished();
            return report.result();
        } catch (const CLIError &error) {
            return std::pair{error.kind(), error.errorDescription()};
        }
    }
};

TEST_F(DetailedItemsTest, ReadsTheReportOfTheRealUser)
{
    // The uid is asked at run time, because detailedItems() is given none and goes by the user who
    // runs the tests. Bar stands under another uid and must not come back.
    const QString report = section(QString::number(::getuid())) +
                           record("app", "Foo", kApp, "com.foo", kOn) + section("99999") +
                           record("app", "Bar", kApp, "com.bar", kOn);
    // The script exits with 9 unless it is called with dumpbtm, so a wrong argument shows up as a
    // failure. The quoted EOF keeps the shell from expanding anything in the report, and the
    // report's final line break leaves the closing EOF on a line of its own.
    sfltool("[ \"$1\" = dumpbtm ] || exit 9\ncat <<'EOF'\n" + report + "EOF\n");
    const auto result = read();
    // Stops here on a failure, since std::get on the wrong alternative would throw.
    ASSERT_TRUE(std::holds_alternative<QList<StartupItem>>(result));
    EXPECT_EQ(
        std::get<QList<StartupItem>>(result),
        QList<StartupItem>{item("com.foo", "Foo", "/Applications/Foo.app", true, Kind::Managed)});
}

TEST_F(DetailedItemsTest, FailsWithoutASectionHeaderOrWhenTheToolFails)
{
    using Failure = std::pair<CLIError::Kind, QString>;
    // The tool succeeds but prints no section header. That counts as missing rights and not as an
    // empty list.
    sfltool("echo 'nothing to report'\n");
    EXPECT_EQ(std::get<Failure>(read()).second, "macOS didn’t return a login item report.");
    EXPECT_EQ(std::get<Failure>(read()).first, CLIError::Kind::AdminRequired);

    // The exit code decides, not the wording: despite "not permitted" the failure is NonZeroExit
    // and not AdminRequired.
    sfltool("echo 'dumpbtm: not permitted' >&2\nexit 1\n");
    EXPECT_EQ(std::get<Failure>(read()).first, CLIError::Kind::NonZeroExit);

    // The script sleeps far beyond the limit of 0.3 set below, so it is the limit that has to end
    // the read.
    sfltool("sleep 30\n");
    StartupToolLimits limits;
    limits.registrationReport = 0.3;
    EXPECT_EQ(std::get<Failure>(read(limits)).first, CLIError::Kind::TimedOut);
}

} // namespace
