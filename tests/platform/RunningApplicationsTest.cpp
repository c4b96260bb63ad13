/*
 * Builds a fake process table of numbered folders under a temporary root and asks
 * RunningApplications::anyInside whether a process runs from inside a bundle. The answer has three
 * values: true, false, and nullopt when the table or a process in it can't be read. The fixture
 * points KernelFiles at the fake root and undoes that afterwards, so the later suite can ask the
 * real /proc. A separate test checks the folder that ReplacementFolder makes beside a bundle.
 */
#include "platform/RunningApplications.h"
#include "platform/KernelFiles.h"
#include "platform/ReplacementFolder.h"
#include "platform/SystemError.h"

#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kelvo {
namespace {

struct ProcessTable : ::testing::Test
{
    QString root = test::makeTempDir(QStringLiteral("proc"));
    QString bundle = QStringLiteral("/Applications/Visual Studio Code.app");

    ProcessTable() { KernelFiles::setRootsForTesting(root, root); }
    ~ProcessTable() override { KernelFiles::setRootsForTesting(QString(), QString()); }

    QString process(int pid)
    {
        const QString dir = root + QLatin1Char('/') + QString::number(pid);
        QDir().mkpath(dir);
        return dir;
    }
    void exe(int pid, const QString &target) { QFile::link(target, process(pid) + "/exe"); }
    void cmdline(int pid, const QByteArray &words)
    {
        test::writeFile(process(pid) + "/cmdline", words);
    }
};

TEST_F(ProcessTable, FindsAnExecutableInsideTheBundle)
{
    exe(10, "/usr/bin/bash");
    // The length is given because the literal holds a NUL: four letters and the NUL that ends the
    // argument make 5 bytes.
    cmdline(10, QByteArray("bash\0", 5));
    // An empty command line that can be read counts as "not inside"; process 40 below has no such
    // file and makes the answer unknown.
    cmdline(11, ""); // a kernel thread
    test::writeFile(root + "/self", "not a process");
    EXPECT_EQ(RunningApplications::anyInside(bundle), false);

    // Linux adds " (deleted)" to the link's target once the running file has been unlinked, as an
    // update does.
    exe(12, bundle + "/Contents/MacOS/Electron (deleted)");
    EXPECT_EQ(RunningApplications::anyInside(bundle), true) << "a replaced executable counts";
}

TEST_F(ProcessTable, FallsBackToTheCommandLine)
{
    // There is no exe link here, so the path has to come from the first word. The 12 bytes are a
    // NUL, the ten characters of the option and a closing NUL.
    cmdline(20, (bundle + "/Contents/Frameworks/Helper.app/Contents/MacOS/Helper").toUtf8() +
                    QByteArray("\0--type=gpu\0", 12));
    EXPECT_EQ(RunningApplications::anyInside(bundle), true);
    EXPECT_EQ(RunningApplications::anyInside(bundle + " Insiders"), false)
        << "only the bundle's own folder";
}

TEST_F(ProcessTable, AnotherUsersProcessIsNotThisSessionsApp)
{
    exe(30, bundle + "/Contents/MacOS/Electron");
    // The owner of the process folder tells whose process it is. Giving it away needs privileges,
    // and the group argument -1 leaves the group as it is.
    ASSERT_EQ(::chown(QFile::encodeName(process(30)).constData(), ::geteuid() + 1, -1), 0);
    EXPECT_EQ(RunningApplications::anyInside(bundle), false);
}

TEST_F(ProcessTable, NeverSaysNoneWhenItCannotLook)
{
    KernelFiles::setRootsForTesting(root + "/missing", root);
    EXPECT_EQ(RunningApplications::anyInside(bundle), std::nullopt);
    KernelFiles::setRootsForTesting(root, root);
    process(40); // neither an executable link nor a command line to read
    EXPECT_EQ(RunningApplications::anyInside(bundle), std::nullopt);
}

TEST(ReplacementFolder, IsAHiddenPrivateFolderBesideTheBundle)
{
    const QString applications = test::makeTempDir(QStringLiteral("Applications"));
    QDir().mkpath(applications + "/Demo.app");
    const QString folder = ReplacementFolder::create(applications + "/Demo.app");
    EXPECT_EQ(QFileInfo(folder).path(), applications);
    EXPECT_TRUE(QFileInfo(folder).fileName().startsWith(".Kelvo-update-"));
    struct stat st;
    ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_THROW(ReplacementFolder::create(applications + "/Missing.app"), SystemError);
}

} // namespace
} // namespace kelvo

namespace kelvo {
namespace {

TEST(RunningApplicationsHere, TheRealProcessTableAnswers)
{
    EXPECT_EQ(RunningApplications::anyInside(QStringLiteral("/Applications/Nothing Here.app")),
              false);
    const QString self = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    EXPECT_EQ(RunningApplications::anyInside(QFileInfo(self).path()), true) << "this test itself";
}

} // namespace
} // namespace kelvo
