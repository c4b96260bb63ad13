/*
 * Tests how installed apps are listed and matched against an online catalogue to find updates. The
 * inventory reads bundles from two Applications folders, and the scan takes that list, fetches the
 * catalogue from the address in the settings, compares versions and returns update records with a
 * note. The version comparison, the table of known apps and the host settings that the scan's
 * rules build on are tested by themselves as well. Catalogue answers come from local servers.
 * Settings and path overrides outlive a single test, so tests that change them have to reset them.
 */
#include "core/services/InstalledUpdates.h"

#include "core/cli/CLIError.h"
#include "core/services/WebTransfer.h"
#include "platform/SystemTools.h"
#include "support/AppBundles.h"
#include "support/AsyncWait.h"
#include "support/CaseNames.h"
#include "support/LocalHttpServer.h"
#include "support/QtPrinters.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QSettings>

#include <gtest/gtest.h>

namespace kelvo {
namespace {

using test::LocalHttpServer;
namespace IU = InstalledUpdates;

// An XML Info.plist of exactly `size` bytes, padded inside a string value.
QByteArray paddedInfo(const QString &identifier, qsizetype size)
{
    const QByteArray head =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
        "<key>CFBundleIdentifier</key><string>" +
        identifier.toUtf8() +
        "</string><key>CFBundleShortVersionString</key><string>1.0</string>"
        "<key>Padding</key><string>";
    const QByteArray tail = "</string></dict></plist>\n";
    // The subtraction takes in the identifier's length as well, so the total is right whatever
    // identifier is given. The identifier isn't escaped and must hold no XML special characters.
    return head + QByteArray(size - head.size() - tail.size(), 'x') + tail;
}

struct InventoryFixture : ::testing::Test
{
    QString applications = test::makeTempDir(QStringLiteral("Applications"));
    // This folder lies under the current home and the destructor deletes it with everything in it,
    // so these tests need a home directory set aside for them.
    QString homeApplications = QDir::homePath() + QStringLiteral("/Applications");

    InventoryFixture()
    {
        // Redirects the system folder to a temporary one, so apps installed on the host can't get
        // into the expected lists.
        SystemPaths::table().setOverride(QStringLiteral("/Applications"), applications);
        QDir().mkpath(homeApplications);
    }
    ~InventoryFixture() override
    {
        SystemPaths::table().clearOverrides();
        QDir(homeApplications).removeRecursively();
    }
};

TEST_F(InventoryFixture, ListsTheTopLevelBundlesInTheFileManagersOrder)
{
    const QString a = applications + QLatin1Char('/');
    test::makeAppBundle(a + "App 10.app", test::bundleInfo("com.example.ten", "10"));
    test::makeAppBundle(a + "App 2.app", test::bundleInfo("com.example.two", "2"), true);
    test::makeAppBundle(a + "Sub/Nested.app", test::bundleInfo("com.example.nested", "1"));
    // Missing from the expected names although its Info.plist is complete: the .app ending is
    // matched with its case.
    test::makeAppBundle(a + "Shout.APP", test::bundleInfo("com.example.shout", "1"));
    // This bundle and the next are complete too, yet neither is expected in the list, so a
    // well-formed bundle alone is not enough to be included.
    test::makeAppBundle(a + "Kelvo.app", test::bundleInfo("app.kelvo.mac", "1"));
    test::makeAppBundle(a + "Mole.app", test::bundleInfo("com.zenfo.MoleApp", "1"));
    test::makeAppBundle(a + "Store.app", test::bundleInfo("com.example.store", "3"));
    // A receipt at this path is what marks the copy as coming from the App Store; byName checks
    // the flag below.
    test::writeFile(a + "Store.app/Contents/_MASReceipt/receipt", "receipt");
    // The two padded files differ in size by one byte: an Info.plist of 1048575 bytes is still
    // read, while one of 1048576 drops the app from the list.
    test::makeAppBundle(a + "Just Under.app", paddedInfo("com.example.under", 1048575));
    test::makeAppBundle(a + "At Bound.app", paddedInfo("com.example.bound", 1048576));
    // Identifier and version must both be usable text. An empty one, a number or a broken plist
    // leaves the app out without affecting the others.
    test::makeAppBundle(a + "No Version.app", test::bundleInfo("com.example.noversion", ""));
    test::makeAppBundle(a + "No Identifier.app", test::bundleInfo("", "1"));
    test::makeAppBundle(a + "Number Version.app",
                        QVariantMap{{"CFBundleIdentifier", "com.example.number"},
                                    {"CFBundleShortVersionString", 2}});
    test::makeAppBundle(a + "Broken.app", QByteArray("<plist><dict>"));
    test::makeAppBundle(a + ".Hidden.app", test::bundleInfo("com.example.hidden", "1"));
    test::writeFile(a + "File.app", "not a folder");
    QDir().mkpath(a + "Empty.app");
    test::makeAppBundle(homeApplications + "/Mine.app", test::bundleInfo("com.example.mine", "4"));

    const QList<IU::App> apps = IU::inventory();
    QStringList names;
    for (const IU::App &app : apps) {
        names << app.name;
    }
    // Numbers inside names sort by value, so App 2 comes before App 10. Mine lives in the home
    // folder yet falls between two apps of the system folder, which shows that both folders are
    // sorted as one list.
    EXPECT_EQ(names, (QStringList{".Hidden", "App 2", "App 10", "Just Under", "Mine", "Store"}));

    // An unknown name gives a default App, so a missing entry shows up as a failed comparison
    // instead of a crash.
    const auto byName = [&](const QString &name) {
        for (const IU::App &app : apps) {
            if (app.name == name) {
                return app;
            }
        }
        return IU::App{};
    };
    EXPECT_EQ(byName("App 2"), (IU::App{"com.example.two", "App 2", "2", a + "App 2.app", false}));
    EXPECT_EQ(byName("Store").store, true);
    EXPECT_EQ(byName("Mine").path, homeApplications + "/Mine.app");
}

TEST_F(InventoryFixture, MissingFoldersListNothing)
{
    SystemPaths::table().setOverride(QStringLiteral("/Applications"),
                                     applications + QStringLiteral("/missing"));
    // The constructor created this folder, so it has to be removed again to test the case where
    // neither place exists.
    QDir(homeApplications).removeRecursively();
    EXPECT_TRUE(IU::inventory().isEmpty());
}

struct NewerCase
{
    const char *name;
    const char *a;
    const char *b;
    bool newer;
};

class Newer : public ::testing::TestWithParam<NewerCase>
{
};

TEST_P(Newer, ComparesDottedVersions)
{
    const NewerCase &c = GetParam();
    EXPECT_EQ(IU::newer(QString::fromUtf8(c.a), QString::fromUtf8(c.b)), c.newer);
}

// Versions are compared piece by piece as numbers, so 1.10 beats 1.9 because 10 is greater than 9.
// A missing piece counts as zero, which makes 1.2 and 1.2.0 equal, and leading zeros don't matter.
// If either side isn't made up of dotted ASCII digits, or a piece exceeds 9223372036854775807, the
// answer is false: "2." is not newer than 1, and 2 is not newer than 1.99999999999999999999.
INSTANTIATE_TEST_SUITE_P(
    Cases, Newer,
    ::testing::Values(
        NewerCase{"ten after nine", "1.10", "1.9", true},
        NewerCase{"nine before ten", "1.9", "1.10", false},
        NewerCase{"trailing zero equal", "1.2.0", "1.2", false},
        NewerCase{"missing piece equal", "1.2", "1.2.0", false},
        NewerCase{"longer and larger", "1.0.1", "1", true},
        NewerCase{"major wins", "2", "1.9.9", true}, NewerCase{"equal", "3.2.1", "3.2.1", false},
        NewerCase{"leading zeros", "01.2", "1.1", true},
        NewerCase{"bracketed suffix", "1.3", "1.2 (345)", false},
        NewerCase{"word", "latest", "1.0", false}, NewerCase{"empty", "", "1", false},
        NewerCase{"trailing dot", "2.", "1", false},
        NewerCase{"trailing line feed", "2\n", "1", false},
        NewerCase{"negative", "-1", "-2", false}, NewerCase{"fullwidth digits", "２", "1", false},
        NewerCase{"largest 64-bit piece", "9223372036854775807", "9223372036854775806", true},
        NewerCase{"piece beyond signed 64 bits", "9223372036854775808", "1", false},
        NewerCase{"piece beyond 64 bits", "1.18446744073709551616", "1.0", false},
        NewerCase{"older side too large", "2", "1.99999999999999999999", false}),
    test::CaseName());

TEST(KnownApps, TablesHoldTheirRowsInOrder)
{
    const auto &tokens = IU::tokens();
    // Has to stop the test on a wrong size, because the lines below index into the table.
    ASSERT_EQ(tokens.size(), 26);
    EXPECT_EQ(tokens.first(), (QPair<QString, QString>{"com.openai.codex", "chatgpt"}));
    EXPECT_EQ(tokens[4], (QPair<QString, QString>{"com.anysphere.sand", "grok-bot"}));
    EXPECT_EQ(tokens.last(), (QPair<QString, QString>{"com.apple.dt.Xcode", "xcode"}));
    EXPECT_EQ(IU::token("com.todesktop.230313mzl4w4u92"), QStringLiteral("cursor"));
    EXPECT_FALSE(IU::token("com.example.unknown").has_value());

    const auto hosts = IU::downloadHosts();
    QStringList order;
    for (const auto &[token, host] : hosts) {
        order << token;
        // This test stores no host settings, so a value here means that the token has a built-in
        // host.
        EXPECT_TRUE(host.has_value()) << token.toStdString();
    }
    EXPECT_EQ(order,
              (QStringList{"discord", "firefox", "libreoffice", "visual-studio-code", "grok-bot"}));
    EXPECT_TRUE(IU::chatgptHost().has_value());
}

TEST(KnownApps, HostSettingsTakeOnlyPlainHostNames)
{
    QSettings settings;
    const QString key = QLatin1String(IU::kDownloadHostKeyPrefix) + QStringLiteral("discord");
    // Surrounding spaces are trimmed and letters lowered, but a scheme, port, user or path makes
    // the setting invalid. An invalid or empty setting gives no host at all: this token has a
    // built-in one, as the test above shows, and it is not used as a fallback.
    const struct
    {
        const char *setting;
        std::optional<QString> host;
    } cases[] = {{"downloads.kelvo.test", QStringLiteral("downloads.kelvo.test")},
                 {" Downloads.Kelvo.Test ", QStringLiteral("downloads.kelvo.test")},
                 {"https://downloads.kelvo.test", std::nullopt},
                 {"downloads.kelvo.test:8443", std::nullopt},
                 {"user@downloads.kelvo.test", std::nullopt},
                 {"downloads.kelvo.test/path", std::nullopt},
                 {"", std::nullopt}};
    for (const auto &c : cases) {
        settings.setValue(key, QString::fromUtf8(c.setting));
        EXPECT_EQ(IU::downloadHost(QStringLiteral("discord")), c.host) << c.setting;
    }
    settings.setValue(QLatin1String(IU::kChatgptHostKey), "chat.kelvo.test");
    EXPECT_EQ(IU::chatgptHost(), QStringLiteral("chat.kelvo.test"));
    // Clearing drops both keys written above, so later tests see the built-in hosts again. The
    // token asked for next has no built-in host either.
    settings.clear();
    EXPECT_FALSE(IU::downloadHost(QStringLiteral("slack")).has_value());
}

// Catalogue scans against a local TLS host.

IU::App app(const QString &id, const QString &name, const QString &version, bool store = false)
{
    // The path is only composed from the name and nothing is created there, because scan works
    // from these values. The expected records contain the same path.
    return IU::App{id, name, version, QStringLiteral("/Applications/") + name + ".app", store};
}

struct ScanCase
{
    // Written out so that the table can leave off the trailing arguments. The parameters hide the
    // members of the same names, so each move takes from the parameter.
    ScanCase(const char *name, QList<IU::App> apps, QByteArray catalogue,
             std::vector<std::string> records, bool unavailable = false, int status = 200,
             QByteArray location = {})
        : name(name), apps(std::move(apps)), catalogue(std::move(catalogue)),
          records(std::move(records)), unavailable(unavailable), status(status),
          location(std::move(location))
    {
    }

    const char *name;
    QList<IU::App> apps;
    // The catalogue's body, or a whole answer when `status` is not 200.
    QByteArray catalogue;
    // "id|latest|address" of each record.
    std::vector<std::string> records;
    bool unavailable = false;
    int status = 200;
    QByteArray location; // a redirect's target; "http" for the plain server, "https" for this one
};

// Turns a record into one comparable line and checks on the way the fields that are the same for
// every record of this scan. A record without an address gives an empty last part.
std::string describe(const AppUpdateItem &item)
{
    EXPECT_EQ(item.source, UpdateSource::Website);
    // The id is "app/" followed by the path, so dropping four characters of
    // app//Applications/Firefox.app leaves /Applications/Firefox.app.
    EXPECT_EQ(item.appPath.value_or(QString()), item.id.mid(4));
    EXPECT_FALSE(item.isCask);
    EXPECT_FALSE(item.pinned);
    return (item.id + QLatin1Char('|') + item.latest + QLatin1Char('|') +
            item.downloadURL.value_or(QUrl()).toString())
        .toStdString();
}

class CatalogueScan : public ::testing::TestWithParam<ScanCase>
{
protected:
    // Each case gets its own pair of servers, so the request counts checked at the end start from
    // zero.
    LocalHttpServer server{LocalHttpServer::Transport::Https};
    LocalHttpServer plain;

    void SetUp() override
    {
        // The setting holds only the server's root; the scan is expected to ask for /api/cask.json
        // beneath it.
        QSettings().setValue(QLatin1String(IU::kCatalogAddressKey), server.url().toString());
    }
    void TearDown() override { QSettings().clear(); }
};

const IU::App firefox = app("org.mozilla.firefox", "Firefox", "3.0");
const IU::App discord = app("com.hnc.Discord", "Discord", "0.0.290");
const IU::App slack = app("com.tinyspeck.slackmacgap", "Slack", "4.0");

QByteArray discordWith(const char *url)
{
    // The version is newer than the installed 0.0.290, so a record is expected whatever address is
    // passed in. The address only decides whether the record carries it or falls back to the
    // homepage. It is pasted in unescaped.
    return QByteArray(R"([{"token":"discord","version":"0.0.300",)"
                      R"("homepage":"https://discord.com/","url":")") +
           url + "\"}]";
}

TEST_P(CatalogueScan, MakesTheWebsiteRecordsTheRulesGive)
{
    const ScanCase &c = GetParam();
    if (c.status == 200) {
        server.route(QStringLiteral("/api/cask.json"),
                     LocalHttpServer::Response::json(c.catalogue));
    } else {
        LocalHttpServer::Response answer;
        answer.status = c.status;
        answer.body = c.catalogue;
        if (!c.location.isEmpty()) {
            LocalHttpServer &target = c.location == "http" ? plain : server;
            answer.headers.append({"Location", target.url("/moved.json").toEncoded()});
            server.route(
                QStringLiteral("/moved.json"),
                LocalHttpServer::Response::json(
                    R"([{"token":"firefox","version":"4.0","homepage":"https://www.mozilla.org/"}])"));
            // The two targets answer differently on purpose. Following the redirect to http would
            // give an empty but valid catalogue with no note, while the case expects the
            // unavailable note; the https target offers version 4.0, which must turn up in the
            // record.
            plain.route(QStringLiteral("/moved.json"), LocalHttpServer::Response::json("[]"));
        }
        server.route(QStringLiteral("/api/cask.json"), answer);
    }

    const QFuture<IU::Scan> scan = IU::scan(c.apps);
    ASSERT_TRUE(test::waitForFuture(scan, 20000));
    const IU::Scan result = scan.result();
    std::vector<std::string> records;
    for (const AppUpdateItem &item : result.updates) {
        records.push_back(describe(item));
    }
    EXPECT_EQ(records, c.records);
    EXPECT_EQ(result.note, c.unavailable ? QStringLiteral("App catalog unavailable.") : QString());
    // One request is made even when no app in the list can match, as with an App Store copy and an
    // unknown app, and a failed answer is not tried again.
    EXPECT_EQ(server.requestCount(QStringLiteral("/api/cask.json")), 1);
    EXPECT_EQ(plain.requestCount(), 0) << "a redirect to http is never followed";
}

const QByteArray firefoxEntry =
    R"([{"token":"firefox","version":"3.2.1,1234","homepage":"https://www.mozilla.org/firefox/"}])";

// An update is listed when the catalogue version, cut at its comma, is newer than the installed
// one: 3.2.1,1234 becomes 3.2.1, which beats 3.0. Its address is the entry's download only if that
// is https on the expected host, has no port or user, contains the version and names no arm64 or
// aarch64 build; otherwise the https homepage is used, and an app with neither gets no record. One
// malformed element makes the whole catalogue unavailable, and so does a list with only disabled
// entries.
INSTANTIATE_TEST_SUITE_P(
    Cases, CatalogueScan,
    ::testing::Values(
        ScanCase{"version cut at its comma",
                 {firefox},
                 firefoxEntry,
                 {"app//Applications/Firefox.app|3.2.1|https://www.mozilla.org/firefox/"}},
        ScanCase{"word version",
                 {firefox},
                 R"([{"token":"firefox","version":"latest","homepage":"https://mozilla.org/"}])",
                 {}},
        ScanCase{"equal with a trailing zero",
                 {app("org.mozilla.firefox", "Firefox", "1.2")},
                 R"([{"token":"firefox","version":"1.2.0","homepage":"https://mozilla.org/"}])",
                 {}},
        ScanCase{"ten after nine",
                 {app("org.mozilla.firefox", "Firefox", "1.9")},
                 R"([{"token":"firefox","version":"1.10","homepage":"https://mozilla.org/"}])",
                 {"app//Applications/Firefox.app|1.10|https://mozilla.org/"}},
        ScanCase{"bracketed suffix installed",
                 {app("org.mozilla.firefox", "Firefox", "1.2 (345)")},
                 R"([{"token":"firefox","version":"1.3","homepage":"https://mozilla.org/"}])",
                 {}},
        ScanCase{"download on the vendor host",
                 {discord},
                 discordWith("https://dl.discordapp.net/apps/osx/0.0.300/Discord.dmg"),
                 {"app//Applications/Discord.app|0.0.300|"
                  "https://dl.discordapp.net/apps/osx/0.0.300/Discord.dmg"}},
        ScanCase{"arm64 in the download",
                 {discord},
                 discordWith("https://dl.discordapp.net/apps/osx/0.0.300/Discord-arm64.dmg"),
                 {"app//Applications/Discord.app|0.0.300|https://discord.com/"}},
        ScanCase{"aarch64 in the download",
                 {discord},
                 discordWith("https://dl.discordapp.net/apps/osx/0.0.300/aarch64/Discord.dmg"),
                 {"app//Applications/Discord.app|0.0.300|https://discord.com/"}},
        ScanCase{"download with a port",
                 {discord},
                 discordWith("https://dl.discordapp.net:8443/apps/osx/0.0.300/Discord.dmg"),
                 {"app//Applications/Discord.app|0.0.300|https://discord.com/"}},
        ScanCase{"download with a user",
                 {discord},
                 discordWith("https://user@dl.discordapp.net/apps/osx/0.0.300/Discord.dmg"),
                 {"app//Applications/Discord.app|0.0.300|https://discord.com/"}},
        ScanCase{"download without the version",
                 {discord},
                 discordWith("https://dl.discordapp.net/apps/osx/latest/Discord.dmg"),
                 {"app//Applications/Discord.app|0.0.300|https://discord.com/"}},
        ScanCase{"download over http",
                 {discord},
                 discordWith("http://dl.discordapp.net/apps/osx/0.0.300/Discord.dmg"),
                 {"app//Applications/Discord.app|0.0.300|https://discord.com/"}},
        ScanCase{"download on another host",
                 {discord},
                 discordWith("https://cdn.example.com/apps/osx/0.0.300/Discord.dmg"),
                 {"app//Applications/Discord.app|0.0.300|https://discord.com/"}},
        ScanCase{"http homepage",
                 {slack},
                 R"([{"token":"slack","version":"4.1","homepage":"http://slack.com/"}])",
                 {}},
        ScanCase{
            "no homepage", {slack}, R"([{"token":"slack","version":"4.1","homepage":null}])", {}},
        ScanCase{"token twice, the later kept",
                 {slack},
                 R"([{"token":"slack","version":"4.1","homepage":"https://one.example/"},)"
                 R"({"token":"slack","version":"4.2","homepage":"https://two.example/"}])",
                 {"app//Applications/Slack.app|4.2|https://two.example/"}},
        ScanCase{"a disabled entry is absent",
                 {slack, firefox},
                 R"([{"token":"slack","version":"4.1","homepage":"https://slack.com/",)"
                 R"("disabled":true},{"token":"firefox","version":"4","homepage":"https://m.org/",)"
                 R"("disabled":false}])",
                 {"app//Applications/Firefox.app|4|https://m.org/"}},
        ScanCase{"only disabled entries",
                 {slack},
                 R"([{"token":"slack","version":"4.1","homepage":"https://slack.com/",)"
                 R"("disabled":true}])",
                 {},
                 true},
        ScanCase{
            "an element without a token",
            {firefox},
            R"([{"token":"firefox","version":"4","homepage":"https://m.org/"},{"version":"1"}])",
            {},
            true},
        ScanCase{"a field of the wrong type",
                 {firefox},
                 R"([{"token":"firefox","version":4,"homepage":"https://m.org/"}])",
                 {},
                 true},
        ScanCase{"not an array", {firefox}, R"({"token":"firefox"})", {}, true},
        ScanCase{"App Store copy and unknown app",
                 {app("org.mozilla.firefox", "Firefox", "1", true),
                  app("com.example.other", "Other", "1")},
                 firefoxEntry,
                 {}},
        ScanCase{"not found", {firefox}, "missing", {}, true, 404},
        ScanCase{"redirect to http", {firefox}, "", {}, true, 302, "http"},
        ScanCase{"redirect to https",
                 {firefox},
                 "",
                 {"app//Applications/Firefox.app|4.0|https://www.mozilla.org/"},
                 false,
                 302,
                 "https"}),
    test::CaseName());

TEST(CatalogueScanAddress, AnUnusableCatalogueAddressIsUnavailable)
{
    // A plain http address is refused even as a setting. The scan still ends normally and reports
    // it in the note, since a failed future would throw when its result is read.
    QSettings().setValue(QLatin1String(IU::kCatalogAddressKey), "http://catalog.example.com");
    const QFuture<IU::Scan> scan = IU::scan({firefox});
    ASSERT_TRUE(test::waitForFuture(scan));
    EXPECT_EQ(scan.result().note, QStringLiteral("App catalog unavailable."));
    EXPECT_TRUE(scan.result().updates.isEmpty());
    QSettings().clear();
}

TEST(CatalogueFetch, AcceptsOnlyA200OverHttps)
{
    LocalHttpServer secure(LocalHttpServer::Transport::Https);
    LocalHttpServer plain;
    secure.route(QStringLiteral("/ok"), LocalHttpServer::Response::json("body"));
    plain.route(QStringLiteral("/ok"), LocalHttpServer::Response::json("body"));

    QFuture<QByteArray> fetch = IU::fetch(secure.url("/ok").toString());
    ASSERT_TRUE(test::waitForFuture(fetch));
    EXPECT_EQ(fetch.result(), QByteArray("body"));

    // A path with no route on the secure server and a good answer over plain http are refused
    // alike, with the EmptyOutput kind.
    for (const QUrl &url : {secure.url("/missing"), plain.url("/ok")}) {
        fetch = IU::fetch(url.toString());
        ASSERT_TRUE(test::waitForFuture(fetch));
        try {
            fetch.waitForFinished();
            ADD_FAILURE() << url.toString().toStdString();
        } catch (const CLIError &error) {
            EXPECT_EQ(error.kind(), CLIError::Kind::EmptyOutput);
        }
    }

    // The server exists only inside the lambda, so its port is known but nothing listens there by
    // the time of the fetch. That gives a connection failure without a fixed port number.
    const quint16 closed = [] {
        LocalHttpServer gone;
        return gone.port();
    }();
    fetch = IU::fetch(QStringLiteral("https://127.0.0.1:%1/ok").arg(closed));
    ASSERT_TRUE(test::waitForFuture(fetch));
    // No answer at all keeps its own exception type, TransferError, apart from the CLIError for an
    // answer that was refused.
    EXPECT_THROW(fetch.waitForFinished(), TransferError);
}

} // namespace
} // namespace kelvo

namespace kelvo {
namespace {

TEST_F(InventoryFixture, InstalledAppsMeetTheLocalCatalogue)
{
    LocalHttpServer server(LocalHttpServer::Transport::Https);
    QSettings().setValue(QLatin1String(IU::kCatalogAddressKey), server.url().toString());
    server.route(
        QStringLiteral("/api/cask.json"),
        LocalHttpServer::Response::json(
            R"([{"token":"firefox","version":"128.0.2","homepage":"https://www.mozilla.org/",)"
            R"("url":"https://download-installer.cdn.mozilla.net/pub/firefox/releases/128.0.2/mac/)"
            R"(en-US/Firefox%20128.0.2.dmg"},)"
            R"({"token":"discord","version":"0.0.320","homepage":"https://discord.com/"},)"
            R"({"token":"slack","version":"4.0","homepage":"https://slack.com/"}])"));
    const QString a = applications + QLatin1Char('/');
    test::makeAppBundle(a + "Firefox.app", test::bundleInfo("org.mozilla.firefox", "127.0"));
    test::makeAppBundle(a + "Discord.app", test::bundleInfo("com.hnc.Discord", "0.0.300"));
    // The receipt makes this an App Store copy, so no record is expected although the catalogue's
    // 0.0.320 is newer than the installed 0.0.300.
    test::writeFile(a + "Discord.app/Contents/_MASReceipt/receipt", "receipt");
    test::makeAppBundle(homeApplications + "/Slack.app",
                        test::bundleInfo("com.tinyspeck.slackmacgap", "4.0"));
    test::makeAppBundle(a + "Other.app", test::bundleInfo("com.example.other", "1.0"));

    const QList<IU::App> apps = IU::inventory();
    // The inventory keeps the App Store copy and the app unknown to the catalogue; it is the scan
    // that passes over them. With the third app equal at 4.0, a single update is left.
    ASSERT_EQ(apps.size(), 4);
    const QFuture<IU::Scan> scan = IU::scan(apps);
    ASSERT_TRUE(test::waitForFuture(scan));
    ASSERT_EQ(scan.result().updates.size(), 1);
    const AppUpdateItem &firefoxUpdate = scan.result().updates.first();
    EXPECT_EQ(firefoxUpdate.id, QStringLiteral("app/") + a + QStringLiteral("Firefox.app"));
    EXPECT_EQ(firefoxUpdate.name, QStringLiteral("Firefox"));
    EXPECT_EQ(firefoxUpdate.version, QStringLiteral("127.0"));
    EXPECT_EQ(firefoxUpdate.latest, QStringLiteral("128.0.2"));
    // The download contains the version and lies on the expected host, so it is chosen over the
    // entry's homepage.
    EXPECT_EQ(firefoxUpdate.downloadURL->host(),
              QStringLiteral("download-installer.cdn.mozilla.net"));
    EXPECT_EQ(scan.result().note, QString());
    // The fixture resets the path overrides but not the settings, so the catalogue address has to
    // be cleared here.
    QSettings().clear();
}

} // namespace
} // namespace kelvo
