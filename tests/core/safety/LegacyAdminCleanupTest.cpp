/*
 * Checks the removal of two leftover credential files from the Admin folder below the support
 * folder. A table of folder layouts runs against the real disk and lists what must be gone and
 * what must remain, with links and folders standing where files are expected. The failure tests
 * pass in a fake file system that refuses chosen paths. They show that removeCredentials throws,
 * while removeCredentialsAtLaunch swallows the error and leaves one log line.
 */
#include "core/safety/LegacyAdminCleanup.h"

#include "platform/SystemLog.h"
#include "support/FakeFileSystem.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <functional>

using namespace kelvo;
using namespace kelvo::test;

namespace {

struct Layout
{
    // Becomes the test name suffix unchanged, so it must be unique and hold only letters, digits
    // and underscores.
    const char *name;
    // Builds the layout under the support folder.
    std::function<void(const QString &support)> make;
    QStringList gone; // relative to the support folder
    QStringList kept;
};

void PrintTo(const Layout &c, std::ostream *os)
{
    *os << c.name;
}

void file(const QString &path)
{
    writeFile(path, "secret");
}

void link(const QString &target, const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    // A failed ASSERT returns from this helper only; the calling test is marked as failed but runs
    // on.
    ASSERT_TRUE(QFile::link(target, path));
}

class LegacyAdminCleanupTest : public ::testing::TestWithParam<Layout>
{
};

TEST_P(LegacyAdminCleanupTest, RemovesOnlyTheTwoCredentialFiles)
{
    const Layout &layout = GetParam();
    const QString support = makeTempDir(QStringLiteral("support"));
    layout.make(support);

    EXPECT_NO_THROW(LegacyAdminCleanup::removeCredentials(support));

    for (const QString &gone : layout.gone) {
        // exists() follows links and reports a dangling one as missing, so a path counts as gone
        // only if no link is left there either.
        EXPECT_FALSE(QFileInfo(support + "/" + gone).exists() ||
                     QFileInfo(support + "/" + gone).isSymLink())
            << gone.toStdString();
    }
    for (const QString &kept : layout.kept) {
        EXPECT_TRUE(QFileInfo(support + "/" + kept).exists() ||
                    QFileInfo(support + "/" + kept).isSymLink())
            << kept.toStdString();
    }
}

// Only regular files reached through real folders are removed. A folder named like the secret
// stays, yet the script beside it still goes. A link at Kelvo, Admin or the script is not
// followed, so the files behind it survive. None of these layouts counts as an error, and
// notes.txt shows that the Admin folder is not cleared as a whole.
INSTANTIATE_TEST_SUITE_P(
    Table, LegacyAdminCleanupTest,
    ::testing::Values(Layout{"no_kelvo_folder", [](const QString &) {}, {}, {}},
                      Layout{"no_admin_folder",
                             [](const QString &s) { file(s + "/Kelvo/operation-log.json"); },
                             {},
                             {"Kelvo/operation-log.json"}},
                      Layout{"both_files",
                             [](const QString &s) {
                                 file(s + "/Kelvo/Admin/.askpass-secret");
                                 file(s + "/Kelvo/Admin/askpass.sh");
                                 file(s + "/Kelvo/Admin/notes.txt");
                             },
                             {"Kelvo/Admin/.askpass-secret", "Kelvo/Admin/askpass.sh"},
                             {"Kelvo/Admin", "Kelvo/Admin/notes.txt"}},
                      Layout{"secret_is_a_folder",
                             [](const QString &s) {
                                 QDir().mkpath(s + "/Kelvo/Admin/.askpass-secret");
                                 file(s + "/Kelvo/Admin/askpass.sh");
                             },
                             {"Kelvo/Admin/askpass.sh"},
                             {"Kelvo/Admin/.askpass-secret"}},
                      Layout{"admin_is_a_link",
                             [](const QString &s) {
                                 file(s + "/elsewhere/.askpass-secret");
                                 file(s + "/elsewhere/askpass.sh");
                                 QDir().mkpath(s + "/Kelvo");
                                 link(s + "/elsewhere", s + "/Kelvo/Admin");
                             },
                             {},
                             {"Kelvo/Admin", "elsewhere/.askpass-secret", "elsewhere/askpass.sh"}},
                      Layout{"kelvo_is_a_link",
                             [](const QString &s) {
                                 file(s + "/elsewhere/Admin/.askpass-secret");
                                 link(s + "/elsewhere", s + "/Kelvo");
                             },
                             {},
                             {"elsewhere/Admin/.askpass-secret"}},
                      Layout{"script_is_a_link",
                             [](const QString &s) {
                                 file(s + "/target.sh");
                                 file(s + "/Kelvo/Admin/.askpass-secret");
                                 link(s + "/target.sh", s + "/Kelvo/Admin/askpass.sh");
                             },
                             {"Kelvo/Admin/.askpass-secret"},
                             {"Kelvo/Admin/askpass.sh", "target.sh"}}),
    [](const auto &info) { return std::string(info.param.name); });

// Collects log lines for as long as it lives. The sink holds a pointer to this object, so the
// destructor must take it out again, and a copy would not receive the lines. Two captures must not
// overlap, because the first to end clears the sink for both.
class SystemLogCapture
{
public:
    SystemLogCapture()
    {
        SystemLog::setSinkForTesting([this](const QString &line) { lines << line; });
    }
    ~SystemLogCapture() { SystemLog::setSinkForTesting({}); }
    QStringList lines;
};

TEST(LegacyAdminCleanupFailureTest, FailedDeletionStopsAndLeavesOneLogLine)
{
    const QString support = makeTempDir(QStringLiteral("support"));
    const QString admin = support + "/Kelvo/Admin";
    file(admin + "/.askpass-secret");
    file(admin + "/askpass.sh");
    FakeFileSystem fs;
    fs.failRemove << admin + "/.askpass-secret";

    EXPECT_THROW(LegacyAdminCleanup::removeCredentials(support, fs), FileSystemError);
    // The fake records the attempt even though it fails, which also shows that the secret is tried
    // before the script.
    EXPECT_EQ(fs.removes, QStringList{admin + "/.askpass-secret"}) << "the second is not tried";
    EXPECT_TRUE(QFile::exists(admin + "/askpass.sh"));

    SystemLogCapture log;
    EXPECT_NO_THROW(LegacyAdminCleanup::removeCredentialsAtLaunch(support, fs));
    EXPECT_EQ(log.lines, QStringList{"Failed to remove legacy Kelvo credential files"});
}

TEST(LegacyAdminCleanupFailureTest, UnreadableFolderOrNoSupportFolderIsAnError)
{
    const QString support = makeTempDir(QStringLiteral("support"));
    file(support + "/Kelvo/Admin/askpass.sh");
    FakeFileSystem fs;
    // A folder whose type cannot be determined is an error, unlike an absent one, which the
    // no_admin_folder layout accepts quietly.
    fs.failEntryType << support + "/Kelvo/Admin";
    EXPECT_THROW(LegacyAdminCleanup::removeCredentials(support, fs), FileSystemError);
    EXPECT_TRUE(QFile::exists(support + "/Kelvo/Admin/askpass.sh"));
    EXPECT_THROW(LegacyAdminCleanup::removeCredentials(QString()), FileSystemError);

    SystemLogCapture log;
    LegacyAdminCleanup::removeCredentialsAtLaunch(QString());
    // A fresh folder has nothing to clean and logs nothing, so the one line comes from the empty
    // path above.
    LegacyAdminCleanup::removeCredentialsAtLaunch(makeTempDir());
    EXPECT_EQ(log.lines.size(), 1) << "only the failing launch logs";
}

TEST(LegacyAdminCleanupFailureTest, DefaultsToTheUsersSupportFolder)
{
    const QString admin = AppPaths::applicationSupport() + "/Kelvo/Admin";
    file(admin + "/askpass.sh");
    LegacyAdminCleanup::removeCredentials();
    EXPECT_FALSE(QFile::exists(admin + "/askpass.sh"));
    // The Admin folder stays even after its script is removed.
    EXPECT_TRUE(QFileInfo(admin).isDir());
}

} // namespace
