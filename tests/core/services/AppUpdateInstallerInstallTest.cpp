/*
 * Tests which items count as direct downloads and what install() does with Homebrew and website
 * updates. The helper installed() runs an install, collects its stages and returns the failure's
 * text, or nothing on success. The Homebrew tests then look at the runs FakeBrew recorded; the
 * website tests work in a WebsiteUpdate world with a local server, a proxy and an app on disk. The
 * refusal table changes that world or the item before each install and expects a certain text, the
 * app still in place and no leftovers.
 */
#include "core/services/AppUpdateInstaller.h"

#include "core/cli/FailureText.h"
#include "core/services/InstalledUpdates.h"
#include "platform/SystemTools.h"
#include "support/AppBundles.h"
#include "support/AsyncWait.h"
#include "support/CaseNames.h"
#include "support/FakeBrew.h"
#include "support/QtPrinters.h"
#include "support/TestEnvironment.h"
#include "support/WebsiteUpdate.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QSettings>

#include <gtest/gtest.h>

namespace kelvo {
namespace {

namespace Installer = AppUpdateInstaller;
using test::FakeBrew;
using test::LocalHttpServer;
using test::WebsiteUpdate;

AppUpdateItem website(const QString &url, const QString &latest = QStringLiteral("2.0"))
{
    AppUpdateItem item;
    // An id is "app/" followed by the app's path. The path starts with a slash itself, hence the
    // two in a row.
    item.id = QStringLiteral("app//Applications/Demo.app");
    item.name = QStringLiteral("Demo");
    item.version = QStringLiteral("1.0");
    item.latest = latest;
    item.source = UpdateSource::Website;
    item.downloadURL = QUrl(url);
    item.appPath = QStringLiteral("/Applications/Demo.app");
    return item;
}

TEST(DirectDownload, TakesOnlyTheVendorsOwnAddresses)
{
    // Small differences decide here. Port 443 is refused although it is the default for https, the
    // ending is compared with its case, so DMG fails where dmg passes, and the item's latest
    // version, 2.0, has to occur in the path. The VS Code host is excused from the ending alone.
    const struct
    {
        const char *name;
        AppUpdateItem item;
        bool direct;
    } cases[] = {
        {"disk image on a vendor host",
         website("https://dl.discordapp.net/apps/osx/2.0/Discord.dmg"), true},
        {"zip on a vendor host",
         website("https://download.documentfoundation.org/2.0/LibreOffice.zip"), true},
        {"the chatgpt host", website("https://persistent.oaistatic.com/2.0/ChatGPT.dmg"), true},
        {"a port", website("https://dl.discordapp.net:443/apps/osx/2.0/Discord.dmg"), false},
        {"a user", website("https://me@dl.discordapp.net/apps/osx/2.0/Discord.dmg"), false},
        {"an unlisted host", website("https://cdn.example.com/apps/osx/2.0/Discord.dmg"), false},
        {"no latest in the path", website("https://dl.discordapp.net/apps/osx/Discord.dmg"), false},
        {"a package", website("https://dl.discordapp.net/apps/osx/2.0/Discord.pkg"), false},
        {"capital DMG", website("https://dl.discordapp.net/apps/osx/2.0/Discord.DMG"), false},
        {"plain http", website("http://dl.discordapp.net/apps/osx/2.0/Discord.dmg"), false},
        {"VS Code host without an extension",
         website("https://update.code.visualstudio.com/2.0/darwin-universal/stable"), true},
        {"VS Code host with any extension",
         website("https://update.code.visualstudio.com/2.0/VSCode.pkg"), true},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(Installer::direct(c.item), c.direct) << c.name;
    }
    // This address was accepted in the first row of the table, so the refusals below come from the
    // source alone.
    AppUpdateItem item = website("https://dl.discordapp.net/apps/osx/2.0/Discord.dmg");
    for (const UpdateSource source :
         {UpdateSource::AppStore, UpdateSource::Sparkle, UpdateSource::Homebrew}) {
        item.source = source;
        EXPECT_FALSE(Installer::direct(item)) << rawValue(source).toStdString();
    }
    item.source = UpdateSource::Website;
    // An item without any address is answered with false.
    item.downloadURL.reset();
    EXPECT_FALSE(Installer::direct(item));
}

// Nothing when the install succeeded, else its failure's text.
std::optional<QString> installed(const AppUpdateItem &item,
                                 const std::optional<CLIExecutor::Environment> &adminEnv,
                                 QStringList *stages = nullptr)
{
    // The progress callback shares ownership of the list and its lock, so both stay alive for as
    // long as the install holds the callback, even past the end of this function.
    auto mutex = std::make_shared<QMutex>();
    auto seen = std::make_shared<QStringList>();
    QFuture<void> install = Installer::install(
        item, adminEnv, [mutex, seen](const QString &stage, std::optional<double>) {
            QMutexLocker lock(mutex.get());
            // A stage may be reported many times while its progress grows. Only a change of name
            // is noted, so Downloading, Downloading, Installing gives two entries.
            if (seen->isEmpty() || seen->last() != stage) {
                *seen << stage;
            }
        });
    EXPECT_TRUE(test::waitForFuture(install, 30000));
    // Copied before the failure is rethrown, so the caller gets the stages of a failed install
    // too.
    if (stages) {
        QMutexLocker lock(mutex.get());
        *stages = *seen;
    }
    try {
        // Rethrows what the install threw, which is how a refusal reaches the catch below.
        install.waitForFinished();
    } catch (...) {
        return describeFailure(std::current_exception());
    }
    return std::nullopt;
}

AppUpdateItem homebrew(const QString &name, bool cask)
{
    AppUpdateItem item;
    item.name = name;
    // The prefix of the id has to agree with isCask. The refusal test breaks just this on purpose.
    item.id = (cask ? QStringLiteral("casks/") : QStringLiteral("formulae/")) + name;
    item.version = QStringLiteral("1.0");
    item.latest = QStringLiteral("1.1");
    item.source = UpdateSource::Homebrew;
    item.isCask = cask;
    return item;
}

TEST(HomebrewInstall, RefusesBeforeRunningAnything)
{
    FakeBrew brew;
    AppUpdateItem wrongPrefix = homebrew(QStringLiteral("firefox"), false);
    // A formula that carries the id of a cask: the two statements about its kind contradict each
    // other.
    wrongPrefix.id = QStringLiteral("casks/firefox");
    AppUpdateItem pinned = homebrew(QStringLiteral("node"), false);
    pinned.pinned = true;
    // A name such as -h would be read by brew as an option and not as a package, so it must not
    // reach the command line.
    for (const AppUpdateItem &item : {wrongPrefix, homebrew(QStringLiteral("-h"), false), pinned}) {
        EXPECT_EQ(installed(item, std::nullopt), QStringLiteral("Cancelled."))
            << item.id.toStdString();
    }
    EXPECT_TRUE(brew.runs().isEmpty());

    // Points the tool's path at a file that does not exist in a fresh folder, so this time brew
    // itself is what is missing.
    SystemTools::table().setOverride(QStringLiteral("/opt/homebrew/bin/brew"),
                                     test::makeTempDir(QStringLiteral("none")) + "/brew");
    EXPECT_EQ(installed(homebrew(QStringLiteral("git"), false), std::nullopt),
              QStringLiteral("Cancelled."));
}

TEST(HomebrewInstall, UpgradesTheNamedPackageWithHomebrewsEnvironment)
{
    FakeBrew brew;
    QStringList stages;
    EXPECT_EQ(installed(homebrew(QStringLiteral("firefox"), true), std::nullopt, &stages),
              std::nullopt);
    EXPECT_EQ(stages, QStringList{"Updating with Homebrew"});
    // The administrator environment is never read.
    EXPECT_EQ(installed(homebrew(QStringLiteral("git"), false),
                        CLIExecutor::Environment{{"PATH", "/evil"}, {"SUDO_ASKPASS", "/x"}}),
              std::nullopt);
    const auto runs = brew.runs();
    ASSERT_EQ(runs.size(), 2);
    // The kind is stated on the command line, so a name that exists both as a cask and as a
    // formula is not left for brew to decide.
    EXPECT_EQ(runs[0].arguments, (QStringList{"upgrade", "--cask", "firefox"}));
    EXPECT_EQ(runs[1].arguments, (QStringList{"upgrade", "--formula", "git"}));
    for (const auto &run : runs) {
        // The caller's PATH of /evil in the second install has no effect on this one.
        EXPECT_EQ(run.environment.value("PATH"),
                  "/opt/homebrew/bin:/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin");
        EXPECT_EQ(run.environment.value("NONINTERACTIVE"), "1");
        // Counting the variables makes sure that nothing else got in, SUDO_ASKPASS from the second
        // install included.
        EXPECT_EQ(run.environment.size(), 4);
    }

    // What brew prints as its error has to show up in the failure's text, so the user learns more
    // than that the command failed.
    brew.setErrorOutput(QStringLiteral("upgrade"), "Error: firefox: download failed\n");
    brew.setExitCode(1);
    const auto failure = installed(homebrew(QStringLiteral("firefox"), true), std::nullopt);
    ASSERT_TRUE(failure.has_value());
    EXPECT_TRUE(failure->contains(QLatin1String("Error: firefox: download failed")));
}

// Website updates, end to end through the local TLS host and the fake tools.

struct WebsiteInstall : ::testing::Test
{
    // Rebuilt for each test together with the fixture, so changes to the app, the server or the
    // process table do not carry over.
    WebsiteUpdate world;
    QStringList stages;

    std::optional<QString> install(const AppUpdateItem &item)
    {
        return installed(item, std::nullopt, &stages);
    }
    // The version is a parameter because some cases replace the installed app themselves. What
    // counts is that the install left alone what it found.
    void expectUntouched(const QString &version = QStringLiteral("127.0"))
    {
        EXPECT_EQ(test::bundleVersion(world.installed), version);
        EXPECT_TRUE(world.leftovers().isEmpty()) << world.leftovers().join(' ').toStdString();
        EXPECT_TRUE(world.tools.mounted().isEmpty());
    }
};

TEST_F(WebsiteInstall, AGoodUpdateIsSwappedInAndTheOldCopyGoesWithTheFolder)
{
    EXPECT_EQ(install(world.item()), std::nullopt);
    EXPECT_EQ(test::bundleVersion(world.installed), QStringLiteral("128.0"));
    // The working folder that held the previous copy is gone as well, so a finished install leaves
    // just the new app.
    EXPECT_TRUE(world.leftovers().isEmpty());
    EXPECT_TRUE(world.tools.mounted().isEmpty());
    // The order is part of the check: verifying comes before installing.
    EXPECT_EQ(stages, (QStringList{"Downloading", "Preparing update",
                                   "Verifying publisher and version", "Installing"}));
    // One tunnel in all: the download reached its host through the proxy, and no other host was
    // contacted that way.
    EXPECT_EQ(world.proxy.tunnels(), QList<QByteArray>{"downloads.kelvo.test:443"});
}

struct RefusalCase
{
    const char *name;
    // Prepares the world for the case and returns the item to install. It runs before the install,
    // but may leave a server handler behind that acts during the download.
    std::function<AppUpdateItem(WebsiteUpdate &)> arrange;
    QString failure;
    // Whether the refusal comes only after the download; the test expects one request for the file
    // if so, otherwise none.
    bool downloaded = false;
    // What the installed app holds afterwards (some cases change it themselves).
    QString version = QStringLiteral("127.0");
};

// WebsiteInstall is already a googletest fixture, so just the parameter interface is added.
// TestWithParam would bring in a second Test base.
class WebsiteRefusal : public WebsiteInstall, public ::testing::WithParamInterface<RefusalCase>
{
};

TEST_P(WebsiteRefusal, LeavesTheInstalledAppAndNoFolder)
{
    const RefusalCase &c = GetParam();
    const AppUpdateItem item = c.arrange(world);
    EXPECT_EQ(install(item), c.failure);
    // A count of 0 shows that an early refusal costs no download at all.
    EXPECT_EQ(world.server.requestCount(QString::fromLatin1(WebsiteUpdate::kDownloadPath)),
              c.downloaded ? 1 : 0);
    expectUntouched(c.version);
}

// In the table, the last of these texts answers an item whose source or id does not fit, the first
// an app or address that does not match the item, and the second a process table that shows the
// app running or cannot be read.
const QString kChanged = QStringLiteral("App or version changed. Check again.");
const QString kQuit = QStringLiteral("Quit the app and retry. No files changed.");
const QString kNoInstaller = QStringLiteral("No supported installer for this app.");

// The rows up to the unreadable process table are refused before the download. In the last two
// something changes while the file is being fetched, so they show that the checks are made again
// afterwards.
INSTANTIATE_TEST_SUITE_P(
    Cases, WebsiteRefusal,
    ::testing::Values(
        RefusalCase{"app store item",
                    [](WebsiteUpdate &w) {
                        AppUpdateItem item = w.item();
                        item.source = UpdateSource::AppStore;
                        return item;
                    },
                    kNoInstaller},
        RefusalCase{"sparkle item",
                    [](WebsiteUpdate &w) {
                        AppUpdateItem item = w.item();
                        item.source = UpdateSource::Sparkle;
                        return item;
                    },
                    kNoInstaller},
        RefusalCase{"id not of the app path",
                    [](WebsiteUpdate &w) {
                        AppUpdateItem item = w.item();
                        // appPath still names the installed app, so the id and the path no longer
                        // belong together.
                        item.id = QStringLiteral("app/") + w.applications + "/Other.app";
                        return item;
                    },
                    kNoInstaller},
        RefusalCase{"app in a subfolder",
                    [](WebsiteUpdate &w) {
                        // This copy has the right identifier and version, and its id agrees with
                        // its path. What is wrong is the extra folder between the applications
                        // folder and the app.
                        const QString nested = w.applications + "/Sub/Firefox.app";
                        test::makeAppBundle(nested,
                                            test::bundleInfo("org.mozilla.firefox", "127.0"));
                        AppUpdateItem item = w.item();
                        item.appPath = nested;
                        item.id = QStringLiteral("app/") + nested;
                        return item;
                    },
                    kChanged},
        RefusalCase{"app store copy",
                    [](WebsiteUpdate &w) {
                        // A receipt at this place marks a copy that came from the App Store.
                        test::writeFile(w.installed + "/Contents/_MASReceipt/receipt", "r");
                        return w.item();
                    },
                    kChanged},
        RefusalCase{"installed version equal to latest",
                    [](WebsiteUpdate &w) {
                        AppUpdateItem item = w.item();
                        // The item and the app on disk both say 128.0, so they agree with each
                        // other; there is simply nothing newer to install.
                        item.version = item.latest;
                        QDir(w.installed).removeRecursively();
                        test::makeAppBundle(w.installed,
                                            test::bundleInfo("org.mozilla.firefox", "128.0"));
                        return item;
                    },
                    kChanged, false, QStringLiteral("128.0")},
        RefusalCase{"installed version not the item's",
                    [](WebsiteUpdate &w) {
                        AppUpdateItem item = w.item();
                        // The app on disk has 127.0, so the item describes an older state than the
                        // one found.
                        item.version = QStringLiteral("126.0");
                        return item;
                    },
                    kChanged},
        RefusalCase{"a linked app",
                    [](WebsiteUpdate &w) {
                        // The path still leads to a complete bundle with the right version, but it
                        // is now a link and not the app itself.
                        QDir(w.applications).rename("Firefox.app", "Real");
                        QFile::link(w.applications + "/Real", w.installed);
                        return w.item();
                    },
                    kChanged},
        RefusalCase{"another vendor's host",
                    [](WebsiteUpdate &w) {
                        AppUpdateItem item = w.item();
                        // The direct download test accepts this host, and the path has the version
                        // and the ending. It is still refused here because the host does not
                        // belong to this app.
                        item.downloadURL =
                            QUrl("https://dl.discordapp.net/firefox/128.0/Firefox.dmg");
                        return item;
                    },
                    kChanged},
        RefusalCase{"an unknown app",
                    [](WebsiteUpdate &w) {
                        QDir(w.installed).removeRecursively();
                        // Same place and same version, only another identifier, so the refusal
                        // rests on the identifier alone.
                        test::makeAppBundle(w.installed,
                                            test::bundleInfo("com.example.firefox", "127.0"));
                        return w.item();
                    },
                    kChanged},
        RefusalCase{"running before the download",
                    [](WebsiteUpdate &w) {
                        // The app counts as running because a process has its executable inside
                        // the bundle.
                        w.addProcess(4242, w.installed + "/Contents/MacOS/firefox");
                        return w.item();
                    },
                    kQuit},
        RefusalCase{"the process table cannot be read",
                    [](WebsiteUpdate &w) {
                        // With no process table there is no telling whether the app is running,
                        // and doubt is treated as if it were.
                        QDir(w.root + "/proc").removeRecursively();
                        return w.item();
                    },
                    kQuit},
        RefusalCase{"started during the download",
                    [](WebsiteUpdate &w) {
                        // The handler is called when the file is requested, which is after the
                        // first look at the processes. The app therefore starts in the gap between
                        // that look and the swap.
                        w.server.route(
                            WebsiteUpdate::kDownloadPath, [&w](const LocalHttpServer::Request &) {
                                w.addProcess(4343, w.installed + "/Contents/MacOS/firefox");
                                return LocalHttpServer::Response::json("image");
                            });
                        return w.item();
                    },
                    kQuit, true},
        RefusalCase{"version changed during the download",
                    [](WebsiteUpdate &w) {
                        w.server.route(
                            WebsiteUpdate::kDownloadPath, [&w](const LocalHttpServer::Request &) {
                                // The app is exchanged while the download is under way, so the
                                // 127.0 checked at the start no longer holds. The row expects
                                // 127.1 afterwards: the newcomer must be kept, not overwritten.
                                test::makeAppBundle(
                                    w.installed, test::bundleInfo("org.mozilla.firefox", "127.1"));
                                return LocalHttpServer::Response::json("image");
                            });
                        return w.item();
                    },
                    QStringLiteral("App changed during download."), true, QStringLiteral("127.1")}),
    test::CaseName());

TEST_F(WebsiteInstall, StartedDuringTheDownloadItIsVerifiedButNotReplaced)
{
    // The same event as in the table, used here to find out when the second look at the processes
    // takes place.
    world.server.route(WebsiteUpdate::kDownloadPath, [this](const LocalHttpServer::Request &) {
        world.addProcess(4343, world.installed + "/Contents/MacOS/firefox");
        return LocalHttpServer::Response::json("image");
    });
    EXPECT_EQ(install(world.item()), kQuit);
    // One spctl run means the downloaded app was checked before the running process stopped the
    // install, so that look comes late, close to the swap.
    EXPECT_EQ(world.tools.runs(QStringLiteral("spctl")).size(), 1) << "verified first";
    expectUntouched();
}

TEST_F(WebsiteInstall, AnotherAppRunningDoesNotStopIt)
{
    world.addProcess(5000, QStringLiteral("/usr/bin/other"));
    // This path starts with the installed app's path but goes on with .old, so it belongs to
    // another folder. A comparison that does not stop at the folder's end would take it for the
    // app and refuse the update.
    world.addProcess(5001, world.applications + "/Firefox.app.old/Contents/MacOS/firefox");
    EXPECT_EQ(install(world.item()), std::nullopt);
    EXPECT_EQ(test::bundleVersion(world.installed), QStringLiteral("128.0"));
}

} // namespace
} // namespace kelvo
