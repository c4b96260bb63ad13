#include "platform/AtomicFile.h"

#include "support/FileSizeLimit.h"
#include "support/PrivateMounts.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>

using namespace kelvo;
using namespace kelvo::test;

namespace {

QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                  QDir::NoDotAndDotDot);
}

enum class Limit { FullDisk, FileSizeLimit };

struct SaveCase
{
    const char *name;
    Limit limit;
    qsizetype bytes; // what the save tries to write
};

class AtomicFileFailure : public ::testing::TestWithParam<SaveCase>
{
};

// A save that cannot be written whole, small ones (which a buffered writer only tries at its
// final flush) and large ones alike: the old file stays byte for byte, the failure is told and
// no temporary file is left behind.
TEST_P(AtomicFileFailure, LeavesTheOldFileWhole)
{
    const SaveCase &c = GetParam();
    const QString folder = makeTempDir(QStringLiteral("atomic"));
    PrivateMounts mounts;
    if (c.limit == Limit::FullDisk && !mounts.tmpfs(folder, 64 * 1024)) {
        GTEST_SKIP() << "no mount namespace of our own here";
    }
    const QString path = folder + QStringLiteral("/store.json");
    const QByteArray before(2000, 'o');
    writeFile(path, before);

    QString error;
    bool written = true;
    if (c.limit == Limit::FullDisk) {
        PrivateMounts::fillUp(folder);
        written = AtomicFile::write(path, QByteArray(c.bytes, 'n'), &error);
    } else {
        const FileSizeLimit limit(64);
        ASSERT_TRUE(limit.active());
        written = AtomicFile::write(path, QByteArray(c.bytes, 'n'), &error);
    }

    EXPECT_FALSE(written);
    EXPECT_TRUE(error.startsWith(QStringLiteral("Cannot write “") + path + QStringLiteral("”: ")))
        << error.toStdString();
    EXPECT_EQ(readFile(path), before);
    QStringList left = entriesOf(folder);
    left.removeOne(QStringLiteral(".filler"));
    EXPECT_EQ(left, QStringList{QStringLiteral("store.json")});
}

INSTANTIATE_TEST_SUITE_P(
    Table, AtomicFileFailure,
    ::testing::Values(SaveCase{"SmallOnAFullDisk", Limit::FullDisk, 300},
                      SaveCase{"LargeOnAFullDisk", Limit::FullDisk, 256 * 1024},
                      SaveCase{"SmallPastTheSizeLimit", Limit::FileSizeLimit, 300},
                      SaveCase{"LargePastTheSizeLimit", Limit::FileSizeLimit, 256 * 1024}),
    [](const auto &info) { return std::string(info.param.name); });

// Without anyone ignoring SIGXFSZ first, a save past the size limit is a failed save: the
// process lives on (it runs in a child of its own here, as the system's default would end it).
TEST(AtomicFileDeathTest, ASizeLimitIsAWriteErrorNotTheEndOfKelvo)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const QString path = makeTempDir(QStringLiteral("atomic")) + QStringLiteral("/log.json");
    writeFile(path, "[]");
    EXPECT_EXIT(
        {
            std::signal(SIGXFSZ, SIG_DFL);
            rlimit small{};
            getrlimit(RLIMIT_FSIZE, &small);
            small.rlim_cur = 16;
            setrlimit(RLIMIT_FSIZE, &small);
            const bool written = AtomicFile::write(path, QByteArray(1000, 'x'));
            const bool kept = readFile(path) == "[]";
            QDir(testHome()).removeRecursively(); // _Exit skips the usual clean-up
            std::_Exit(!written && kept ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(AtomicFile, KeepsPermissionsAndWritesThroughALink)
{
    const QString folder = makeTempDir(QStringLiteral("atomic"));
    const QString target = folder + QStringLiteral("/dotfiles/whitelist");
    const QString link = folder + QStringLiteral("/whitelist");
    writeFile(target, "old\n");
    ASSERT_TRUE(QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    ASSERT_TRUE(QFile::link(target, link));

    FileStamp stamp;
    ASSERT_TRUE(AtomicFile::write(link, "new\n", nullptr, &stamp));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(readFile(target), "new\n");
    EXPECT_EQ(QFile::permissions(target),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser |
                  QFileDevice::WriteUser);
    EXPECT_EQ(FileStamp::of(link), stamp);
    EXPECT_EQ(stamp.size, 4);
    EXPECT_EQ(entriesOf(folder + QStringLiteral("/dotfiles")), QStringList{"whitelist"});

    QString error;
    EXPECT_FALSE(AtomicFile::write(folder + QStringLiteral("/missing/out"), "x", &error));
    EXPECT_FALSE(error.isEmpty());
}

} // namespace
