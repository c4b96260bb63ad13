/*
 * Tests the stages of replacing an installed app: verifying a staged bundle, swapping it with the
 * installed one and launching the result. The verify tests lay out two bundles in a temporary
 * folder, alter the setup for each case and compare the failure text, with fake tools recording
 * the command lines they are given. The swap tests exchange folders on disk and check that a
 * refusal leaves both sides as they were. The relaunch tests poll a fake instance whose state
 * moves on as it is asked, so the number of polls can be checked exactly.
 */
#include "core/services/AppUpdateInstaller.h"

#include "core/cli/FailureText.h"
#include "platform/SystemVersion.h"
#include "support/AppBundles.h"
#include "support/AsyncWait.h"
#include "support/CaseNames.h"
#include "support/FakeInstallerTools.h"
#include "support/FakeWorkspace.h"
#include "support/LocalHttpServer.h"
#include "support/QtPrinters.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <cstdlib>

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace kelvo {
namespace {

using test::FakeInstallerTools;
using Step = FakeInstallerTools::Step;
namespace Installer = AppUpdateInstaller;

// Nothing when the future succeeded, else the failure's text.
template <typename T> std::optional<QString> failureOf(QFuture<T> future)
{
    EXPECT_TRUE(test::waitForFuture(future, 30000));
    try {
        // Waiting rethrows an exception stored in the future. A future cancelled without an
        // exception gives nothing here, like a success, so cancellation has to be tested through
        // isCanceled.
        future.waitForFinished();
    } catch (...) {
        return describeFailure(std::current_exception());
    }
    return std::nullopt;
}

// Holds an installed 1.0 bundle and a staged 2.0 bundle with the same identifier, a pair that
// verify accepts for version 2.0. Both paths are built from root, so root must stay declared
// before them.
struct Verify : ::testing::Test
{
    FakeInstallerTools tools;
    QString root = test::makeTempDir(QStringLiteral("verify"));
    QString installed = root + QStringLiteral("/Applications/Demo.app");
    QString staged = root + QStringLiteral("/work/Update.app");

    Verify()
    {
        test::makeAppBundle(installed, test::bundleInfo("com.example.app", "1.0"));
        test::makeAppBundle(staged, test::bundleInfo("com.example.app", "2.0"));
        // Pins the system version so that the minimum version cases give the same result on any
        // host: 14.6 and 14.6.1 are met, 14.6.2 and 15 are not.
        SystemVersion::setForTesting(QStringLiteral("14.6.1"));
    }
    ~Verify() override { SystemVersion::setForTesting(std::nullopt); }

    void restage(const QVariantMap &info)
    {
        QDir(staged).removeRecursively();
        test::makeAppBundle(staged, info);
    }
};

TEST_F(Verify, PassesTheStagedAppThroughTheToolsInOrder)
{
    EXPECT_EQ(failureOf(Installer::verify(staged, installed, QStringLiteral("2.0"))), std::nullopt);
    // Takes the second line of the default output, index 1, and cuts the 14 characters of the
    // prefix, leaving the bare requirement text that codesign expects after -R=.
    const QString requirement =
        QString::fromUtf8(FakeInstallerTools::defaultRequirement().split('\n').value(1))
            .mid(QStringLiteral("designated => ").size());
    // The requirement is read from the installed app and then imposed on the staged one, so an
    // update has to satisfy the signature rule of the app it replaces. Comparing whole lists also
    // catches an extra run.
    const QList<QStringList> expected{
        {"codesign", "-dr", "-", installed},
        {"codesign", "--verify", "--deep", "--strict", "-R=" + requirement, staged},
        {"spctl", "--assess", "--type", "execute", staged}};
    EXPECT_EQ(tools.runs(), expected);
}

struct VerifyCase
{
    const char *name;
    std::function<void(Verify &)> arrange;
    std::optional<QString> failure; // nothing: verify passes
    bool part = false;
};

// Verify already derives from Test, so only the parameter interface is added; TestWithParam would
// bring in a second Test base.
class VerifyChecks : public Verify, public ::testing::WithParamInterface<VerifyCase>
{
};

TEST_P(VerifyChecks, EndsAtTheFirstFailedCheck)
{
    const VerifyCase &c = GetParam();
    c.arrange(*this);
    const auto failure = failureOf(Installer::verify(staged, installed, QStringLiteral("2.0")));
    if (!c.failure) {
        EXPECT_EQ(failure, std::nullopt);
    } else if (c.part) {
        ASSERT_TRUE(failure.has_value());
        EXPECT_TRUE(failure->contains(*c.failure)) << failure->toStdString();
    } else {
        EXPECT_EQ(failure, c.failure);
    }
    EXPECT_EQ(test::bundleVersion(installed), QStringLiteral("1.0")) << "nothing changed";
}

// One text covers a linked bundle, a wrong identifier, a wrong version and a missing Info.plist,
// so the message alone can't show which check refused. A new case should therefore spoil just one
// property.
const QString kMismatch =
    QStringLiteral("The download did not match the expected app and version.");
const QString kPublisher = QStringLiteral("Cannot confirm original publisher.");

QVariantMap withMinimum(const QVariant &minimum)
{
    return test::bundleInfo("com.example.app", "2.0", {{"LSMinimumSystemVersion", minimum}});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, VerifyChecks,
    ::testing::Values(
        VerifyCase{"staged bundle is a link to a genuine app",
                   [](Verify &v) {
                       // The link's target has the right identifier and version, which leaves the
                       // link itself as the reason to refuse. The staged folder goes first because
                       // a link can't be made over an existing path.
                       QDir(v.staged).removeRecursively();
                       test::makeAppBundle(v.root + "/genuine/Demo.app",
                                           test::bundleInfo("com.example.app", "2.0"));
                       QFile::link(v.root + "/genuine/Demo.app", v.staged);
                   },
                   kMismatch},
        VerifyCase{"installed app without identifier",
                   [](Verify &v) {
                       QDir(v.installed).removeRecursively();
                       test::makeAppBundle(v.installed, test::bundleInfo("", "1.0"));
                   },
                   kMismatch},
        VerifyCase{"another identifier",
                   [](Verify &v) { v.restage(test::bundleInfo("com.example.other", "2.0")); },
                   kMismatch},
        VerifyCase{"another version",
                   [](Verify &v) { v.restage(test::bundleInfo("com.example.app", "2.0.1")); },
                   kMismatch},
        VerifyCase{"version not text",
                   [](Verify &v) {
                       v.restage({{"CFBundleIdentifier", "com.example.app"},
                                  {"CFBundleShortVersionString", 2}});
                   },
                   kMismatch},
        VerifyCase{"no staged Info.plist",
                   [](Verify &v) { QFile::remove(v.staged + "/Contents/Info.plist"); }, kMismatch},
        VerifyCase{"requirement names the publisher by identifier only",
                   [](Verify &v) {
                       // An Apple anchor and an identifier don't say which developer signed the
                       // app; the certificate condition used in the cases below is absent here.
                       v.tools.setRequirement("designated => anchor apple generic and identifier "
                                              "\"com.example.app\"\n");
                   },
                   kPublisher},
        VerifyCase{"no designated line",
                   [](Verify &v) { v.tools.setRequirement("Executable=/x\n"); }, kPublisher},
        VerifyCase{"the first designated line decides",
                   [](Verify &v) {
                       // The second line names a certificate, but the first, ended by a carriage
                       // return and line feed, has only an identifier. Refusal shows that later
                       // lines are not tried as a substitute.
                       v.tools.setRequirement(
                           "designated => identifier \"com.example.app\"\r\ndesignated => anchor "
                           "apple generic and certificate leaf[subject.OU] = ABCDE12345\n");
                   },
                   kPublisher},
        VerifyCase{"designated line not at the start",
                   [](Verify &v) {
                       v.tools.setRequirement(" designated => anchor apple generic and "
                                              "certificate leaf[subject.OU] = ABCDE12345\n");
                   },
                   kPublisher},
        VerifyCase{"requirement cannot be read",
                   [](Verify &v) { v.tools.setExitCode(Step::Requirement, 1); }, "designated",
                   true},
        VerifyCase{"deep verification refused",
                   [](Verify &v) { v.tools.setExitCode(Step::VerifySignature, 1); },
                   "sealed resource", true},
        VerifyCase{"execution assessment refused",
                   [](Verify &v) { v.tools.setExitCode(Step::AssessExecute, 3); }, "rejected",
                   true},
        VerifyCase{"minimum below the system", [](Verify &v) { v.restage(withMinimum("14.6")); },
                   std::nullopt},
        VerifyCase{"minimum equal to the system",
                   [](Verify &v) { v.restage(withMinimum("14.6.1")); }, std::nullopt},
        VerifyCase{"minimum above the system", [](Verify &v) { v.restage(withMinimum("15")); },
                   QStringLiteral("Requires macOS 15")},
        VerifyCase{"minimum a patch above", [](Verify &v) { v.restage(withMinimum("14.6.2")); },
                   QStringLiteral("Requires macOS 14.6.2")},
        VerifyCase{"minimum not dotted digits", [](Verify &v) { v.restage(withMinimum("15.x")); },
                   std::nullopt},
        VerifyCase{"minimum not text", [](Verify &v) { v.restage(withMinimum(15)); },
                   std::nullopt}),
    test::CaseName());

TEST_F(Verify, ALinkedStagedBundleRunsNoTool)
{
    QDir(staged).removeRecursively();
    QFile::link(installed, staged);
    // Asks for 1.0, the version of the app behind the link, so neither identifier nor version can
    // be what refuses it.
    EXPECT_EQ(failureOf(Installer::verify(staged, installed, QStringLiteral("1.0"))), kMismatch);
    EXPECT_TRUE(tools.runs().isEmpty());
}

// The swap.

TEST(Swap, ExchangesTwoBundlesOnOneVolume)
{
    const QString root = test::makeTempDir(QStringLiteral("swap"));
    test::makeAppBundle(root + "/Applications/Demo.app",
                        test::bundleInfo("com.example.app", "1.0"));
    test::makeAppBundle(root + "/work/Update.app", test::bundleInfo("com.example.app", "2.0"));
    Installer::swap(root + "/work/Update.app", root + "/Applications/Demo.app");
    EXPECT_EQ(test::bundleVersion(root + "/Applications/Demo.app"), QStringLiteral("2.0"));
    // The old app must turn up at the staged path: the swap is a two-way exchange, so the replaced
    // version still exists afterwards.
    EXPECT_EQ(test::bundleVersion(root + "/work/Update.app"), QStringLiteral("1.0"));
}

// Expects swap to throw Failure with the permission text and to change neither bundle. Versions
// are read before the attempt and compared after it, which would reveal a half finished move.
void expectRefusedSwap(const QString &staged, const QString &installed)
{
    const QString stagedVersion = test::bundleVersion(staged);
    const QString installedVersion = test::bundleVersion(installed);
    try {
        Installer::swap(staged, installed);
        ADD_FAILURE() << "the swap should be refused";
    } catch (const Installer::Failure &failure) {
        EXPECT_EQ(failure.errorDescription(),
                  QStringLiteral("macOS couldn’t replace this app. Check App Management access "
                                 "and write permissions."));
    }
    EXPECT_EQ(test::bundleVersion(staged), stagedVersion);
    EXPECT_EQ(test::bundleVersion(installed), installedVersion);
}

TEST(Swap, RefusesWithOneSideMissing)
{
    const QString root = test::makeTempDir(QStringLiteral("swap"));
    test::makeAppBundle(root + "/work/Update.app", test::bundleInfo("com.example.app", "2.0"));
    expectRefusedSwap(root + "/work/Update.app", root + "/Applications/Demo.app");
    EXPECT_TRUE(QFileInfo(root + "/work/Update.app").isDir());
    EXPECT_FALSE(QFileInfo::exists(root + "/Applications/Demo.app"));
}

// A folder in /dev/shm, removed with everything in it.
struct ShmFolder
{
    QString path;
    ShmFolder()
    {
        QByteArray pattern = "/dev/shm/kelvo-swap-XXXXXX";
        if (::mkdtemp(pattern.data())) {
            path = QString::fromLocal8Bit(pattern);
        }
    }
    ~ShmFolder()
    {
        // An empty path would make QDir mean the current directory, and the recursive removal
        // would then delete that.
        if (!path.isEmpty()) {
            QDir(path).removeRecursively();
        }
    }
};

TEST(Swap, RefusesAcrossVolumesWithBothInPlace)
{
    // Different device numbers prove that the two places are separate volumes. Both stat calls
    // come first in the condition, so st_dev is read only when they succeeded; a system without
    // /dev/shm skips the test too.
    struct stat shm, home;
    if (::stat("/dev/shm", &shm) != 0 ||
        ::stat(QFile::encodeName(test::testHome()).constData(), &home) != 0 ||
        shm.st_dev == home.st_dev) {
        GTEST_SKIP() << "/dev/shm and the test folder are one volume here";
    }
    ShmFolder shmFolder;
    ASSERT_FALSE(shmFolder.path.isEmpty());
    const QString root = test::makeTempDir(QStringLiteral("swap"));
    test::makeAppBundle(root + "/Applications/Demo.app",
                        test::bundleInfo("com.example.app", "1.0"));
    test::makeAppBundle(shmFolder.path + "/Update.app", test::bundleInfo("com.example.app", "2.0"));
    expectRefusedSwap(shmFolder.path + "/Update.app", root + "/Applications/Demo.app");
}

// The relaunch.

// An instance that finishes launching, or quits, after a number of checks.
class FakeInstance final : public RunningApplication
{
public:
    qint64 pid = 424242;
    std::optional<QString> bundle;
    int finishesAfterChecks = -1; // -1: never
    int quitsAfterChecks = -1;
    // Counts calls of isTerminated, the only method that advances this counter.
    // isFinishedLaunching merely reads it, so with finishesAfterChecks at 3 the launch finishes
    // once isTerminated has been called three times.
    mutable int checks = 0;
    bool terminateAsked = false;

    qint64 processIdentifier() const override { return pid; }
    std::optional<QString> bundlePath() const override { return bundle; }
    bool isFinishedLaunching() const override
    {
        return finishesAfterChecks >= 0 && checks >= finishesAfterChecks;
    }
    bool isTerminated() const override
    {
        // The counter is raised before a strict comparison: with quitsAfterChecks at 2, the first
        // two calls answer false and the third answers true. After terminate the answer is true at
        // once.
        ++checks;
        return terminateAsked || (quitsAfterChecks >= 0 && checks > quitsAfterChecks);
    }
    void terminate() override { terminateAsked = true; }
};

struct Relaunch : ::testing::Test
{
    test::FakeWorkspace workspace;
    QString bundle = test::makeTempDir(QStringLiteral("relaunch")) + QStringLiteral("/Demo.app");
    std::shared_ptr<FakeInstance> instance = std::make_shared<FakeInstance>();

    Relaunch()
    {
        QDir().mkpath(bundle);
        instance->bundle = bundle;
        workspace.openApplicationWith = [this](const QString &) { return instance; };
    }
};

TEST_F(Relaunch, ReturnsWhenTheNewInstanceHasFinishedLaunching)
{
    instance->finishesAfterChecks = 3;
    EXPECT_EQ(failureOf(Installer::launchReplacement(bundle)), std::nullopt);
    EXPECT_EQ(workspace.openedApplications, QStringList{bundle});
    EXPECT_FALSE(instance->terminateAsked);
}

TEST_F(Relaunch, RefusesThisProcessAndAnotherBundleAndLeavesThemRunning)
{
    instance->finishesAfterChecks = 0;
    instance->pid = QCoreApplication::applicationPid();
    EXPECT_EQ(failureOf(Installer::launchReplacement(bundle)), QStringLiteral("Cancelled."));

    // Restores a foreign pid, leaving the bundle path as the one thing wrong. The other folder is
    // also called Demo.app, so comparing only the last path component would not be enough.
    instance->pid = 424242;
    const QString other = test::makeTempDir(QStringLiteral("other")) + QStringLiteral("/Demo.app");
    QDir().mkpath(other);
    instance->bundle = other;
    EXPECT_EQ(failureOf(Installer::launchReplacement(bundle)), QStringLiteral("Cancelled."));
    instance->bundle = std::nullopt;
    EXPECT_EQ(failureOf(Installer::launchReplacement(bundle)), QStringLiteral("Cancelled."));
    EXPECT_FALSE(instance->terminateAsked);
}

TEST_F(Relaunch, AnInstanceThatQuitsEndsTheWait)
{
    instance->quitsAfterChecks = 2;
    EXPECT_EQ(failureOf(Installer::launchReplacement(bundle)), QStringLiteral("Cancelled."));
    EXPECT_EQ(instance->checks, 3);
}

TEST_F(Relaunch, AnInstanceThatNeverFinishesIsAskedToQuitAfterFifteenSeconds)
{
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(failureOf(Installer::launchReplacement(bundle)), QStringLiteral("Cancelled."));
    EXPECT_TRUE(instance->terminateAsked);
    // The sum 1 + 149 + 1 = 151 fixes the polling schedule, so a different pause or limit changes
    // it. It also shows that the instance isn't polled again after terminate.
    EXPECT_EQ(instance->checks, 151)
        << "one check at once, 149 after the pauses, one before asking it to quit";
    // 149 pauses in about fifteen seconds are roughly 100 ms each, or 14.9 seconds in all; the
    // bound leaves some room below that.
    EXPECT_GE(clock.elapsed(), 14500);
}

TEST_F(Relaunch, CancellingTheWaitEndsIt)
{
    QFuture<void> launch = Installer::launchReplacement(bundle);
    ASSERT_TRUE(test::waitUntil([&] { return instance->checks >= 3; }));
    launch.cancel();
    // Two seconds is far less than the fifteen of the timeout, so an end within it comes from the
    // cancellation.
    ASSERT_TRUE(test::waitForFuture(launch, 2000));
    EXPECT_TRUE(launch.isCanceled());
    // Unlike the timeout, cancelling leaves the launched instance running.
    EXPECT_FALSE(instance->terminateAsked);
}

TEST(RelaunchHere, TheSystemCannotOpenAnAppAsANewInstance)
{
    // No fake workspace is set up in this test, so the platform's own answer comes through as the
    // failure text.
    const auto failure =
        failureOf(Installer::launchReplacement(QStringLiteral("/Applications/Kelvo.app")));
    ASSERT_TRUE(failure.has_value());
    EXPECT_TRUE(failure->contains(QLatin1String("not bundles on this system")))
        << failure->toStdString();
}

} // namespace
} // namespace kelvo
