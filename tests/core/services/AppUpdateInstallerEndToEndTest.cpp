/*
 * Takes an app update from the download through the checks to the swap, with a local HTTPS server
 * and fake installer tools. The fixture builds an installed app of version 1.0 and an image
 * holding 2.0; update() then runs prepareSync(), verifySync() and swap() in that order and turns a
 * thrown failure into its text. One test expects the swap, the other goes through refusals and
 * expects 1.0 to be still in place with no image mounted.
 */
#include "core/services/AppUpdateInstaller.h"

#include "core/cli/FailureText.h"
#include "platform/SystemVersion.h"
#include "support/AppBundles.h"
#include "support/AsyncWait.h"
#include "support/FakeInstallerTools.h"
#include "support/LocalHttpServer.h"
#include "support/QtPrinters.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QtConcurrent/QtConcurrentRun>

#include <gtest/gtest.h>

namespace kelvo {
namespace {

using test::FakeInstallerTools;
using test::LocalHttpServer;
namespace Installer = AppUpdateInstaller;

// A served update goes through every step to the swap; every refusal before it leaves the
// installed app as it was and no image attached.
struct EndToEnd : ::testing::Test
{
    LocalHttpServer server{LocalHttpServer::Transport::Https};
    FakeInstallerTools tools;
    QString root = test::makeTempDir(QStringLiteral("e2e"));
    QString installed = root + QStringLiteral("/Applications/Demo.app");
    QString work = root + QStringLiteral("/Applications/.work");

    EndToEnd()
    {
        test::makeAppBundle(installed, test::bundleInfo("com.example.app", "1.0"));
        test::makeAppBundle(
            root + QStringLiteral("/image/Demo.app"),
            test::bundleInfo("com.example.app", "2.0", {{"LSMinimumSystemVersion", "14.0"}}));
        tools.setImage(root + QStringLiteral("/image"));
        server.route(QStringLiteral("/Demo.dmg"), LocalHttpServer::Response::json("image"));
        QDir().mkpath(work);
        // Above the 14.0 that the image's app asks for, so the system requirement is met unless a
        // test sets a lower version.
        SystemVersion::setForTesting(QStringLiteral("14.6.1"));
    }
    // The version is set for the whole process, so it is given back here for the tests that
    // follow.
    ~EndToEnd() override { SystemVersion::setForTesting(std::nullopt); }

    std::optional<QString> update(const QString &version)
    {
        const QUrl url = server.url("/Demo.dmg");
        // The steps block until they are done, so they run on a worker thread while the test
        // waits. A step that throws ends the chain: swap() is reached only when verifySync() has
        // accepted the staged app.
        QFuture<void> steps = QtConcurrent::run([=, this] {
            const QString staged =
                Installer::prepareSync(url, work, std::nullopt, [](const QString &, auto) {});
            Installer::verifySync(staged, installed, version);
            Installer::swap(staged, installed);
        });
        EXPECT_TRUE(test::waitForFuture(steps, 30000));
        try {
            // Rethrows on this thread what a step threw on the worker; without this call the
            // failure would go unnoticed.
            steps.waitForFinished();
        } catch (...) {
            return describeFailure(std::current_exception());
        }
        return std::nullopt;
    }
};

TEST_F(EndToEnd, AnUpdateFromTheLocalHostIsSwappedIn)
{
    EXPECT_EQ(update(QStringLiteral("2.0")), std::nullopt);
    EXPECT_EQ(test::bundleVersion(installed), QStringLiteral("2.0"));
    EXPECT_EQ(test::bundleVersion(work + QStringLiteral("/Update.app")), QStringLiteral("1.0"))
        << "the previous copy waits in the working folder for its removal";
    EXPECT_TRUE(tools.mounted().isEmpty());
}

TEST_F(EndToEnd, EveryRefusalLeavesTheInstalledAppAndNoImage)
{
    const struct
    {
        const char *name;
        std::function<void()> arrange;
        // The version the update is said to bring. The image holds 2.0, so asking for 2.1 has to
        // fail.
        QString version;
    } refusals[] = {
        {"another version", [] {}, QStringLiteral("2.1")},
        {"signature refused",
         [this] { tools.setExitCode(FakeInstallerTools::Step::VerifySignature, 1); },
         QStringLiteral("2.0")},
        {"newer system needed", [] { SystemVersion::setForTesting(QStringLiteral("13.7")); },
         QStringLiteral("2.0")},
    };
    for (const auto &refusal : refusals) {
        // Starts each row with an empty working folder, so nothing staged by the row before is
        // found there.
        QDir(work).removeRecursively();
        QDir().mkpath(work);
        refusal.arrange();
        EXPECT_NE(update(refusal.version), std::nullopt) << refusal.name;
        EXPECT_EQ(test::bundleVersion(installed), QStringLiteral("1.0")) << refusal.name;
        EXPECT_TRUE(tools.mounted().isEmpty()) << refusal.name;
    }
}

} // namespace
} // namespace kelvo
