#include "platform/ItemIdentity.h"

#include "support/PrivateMounts.h"
#include "support/TestEnvironment.h"

#include <QFile>

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>

using namespace kelvo;
using namespace kelvo::test;

namespace {

enum class Volume { Home, Tmpfs, Ramfs };

struct Case
{
    const char *name;
    // Changes what "item" names after its identity was taken; returns the path to compare.
    std::function<QString(const QString &folder)> change;
    bool sameWithBirthTime;
    bool sameWithoutBirthTime; // status-change time in its place
};

bool recordsBirthTimes(const QString &path)
{
    struct statx st;
    return ::statx(AT_FDCWD, QFile::encodeName(path).constData(), AT_SYMLINK_NOFOLLOW, STATX_BTIME,
                   &st) == 0 &&
           (st.stx_mask & STATX_BTIME) != 0;
}

void letTheClockTick()
{
    // File times come from a coarse clock; an attacker is never faster than a user's review.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

class ItemIdentityTable : public ::testing::TestWithParam<std::tuple<Volume, Case>>
{
};

TEST_P(ItemIdentityTable, TellsTheReviewedItemFromAnyOther)
{
    const auto &[volume, c] = GetParam();
    const QString folder = makeTempDir(QStringLiteral("identity"));
    PrivateMounts mounts;
    if (volume != Volume::Home) {
        const bool mounted =
            volume == Volume::Tmpfs ? mounts.tmpfs(folder, 1 << 20) : mounts.ramfs(folder);
        if (!mounted) {
            GTEST_SKIP() << "no mount namespace of our own here";
        }
    }
    const QString item = folder + QStringLiteral("/Installer.dmg");
    writeFile(item, "reviewed\n");
    const std::optional<ItemIdentity> reviewed = ItemIdentity::of(item);
    ASSERT_TRUE(reviewed);
    letTheClockTick();

    const std::optional<ItemIdentity> now = ItemIdentity::of(c.change(folder));
    ASSERT_TRUE(now);
    const bool birthTimes = recordsBirthTimes(item);
    EXPECT_EQ(*now == *reviewed, birthTimes ? c.sameWithBirthTime : c.sameWithoutBirthTime)
        << (birthTimes ? "with" : "without") << " birth times";
}

const Case kCases[] = {
    {"SameNameNewFile",
     [](const QString &folder) {
         writeFile(folder + "/incoming", "other\n");
         std::filesystem::rename((folder + "/incoming").toStdString(),
                                 (folder + "/Installer.dmg").toStdString());
         return folder + "/Installer.dmg";
     },
     false, false},
    {"DeletedAndRecreated",
     [](const QString &folder) {
         // Most file systems hand the freed file number to the very next new file.
         QFile::remove(folder + "/Installer.dmg");
         writeFile(folder + "/Installer.dmg", "other\n");
         return folder + "/Installer.dmg";
     },
     false, false},
    {"RewrittenInPlace",
     [](const QString &folder) {
         // The same file with new content: only a file system without birth times cannot
         // tell it from a new one, and then it counts as another item.
         writeFile(folder + "/Installer.dmg", "rewritten\n");
         return folder + "/Installer.dmg";
     },
     true, false},
    {"AHardLink",
     [](const QString &folder) {
         std::filesystem::create_hard_link((folder + "/Installer.dmg").toStdString(),
                                           (folder + "/link.dmg").toStdString());
         // Both names, read after the link was made, name one item.
         EXPECT_EQ(ItemIdentity::of(folder + "/Installer.dmg"),
                   ItemIdentity::of(folder + "/link.dmg"));
         return folder + "/link.dmg";
     },
     true, false},
};

std::string caseName(const ::testing::TestParamInfo<std::tuple<Volume, Case>> &info)
{
    const char *const volumes[] = {"Home", "Tmpfs", "Ramfs"};
    return std::string(volumes[int(std::get<0>(info.param))]) + "_" + std::get<1>(info.param).name;
}

INSTANTIATE_TEST_SUITE_P(Table, ItemIdentityTable,
                         ::testing::Combine(::testing::Values(Volume::Home, Volume::Tmpfs,
                                                              Volume::Ramfs),
                                            ::testing::ValuesIn(kCases)),
                         caseName);

TEST(ItemIdentity, NamesTheItemItselfNotALinksTarget)
{
    const QString folder = makeTempDir(QStringLiteral("identity"));
    writeFile(folder + QStringLiteral("/file"), "x");
    ASSERT_TRUE(QFile::link(folder + QStringLiteral("/file"), folder + QStringLiteral("/link")));
    ASSERT_TRUE(ItemIdentity::of(folder + QStringLiteral("/link")));
    EXPECT_NE(ItemIdentity::of(folder + QStringLiteral("/link")),
              ItemIdentity::of(folder + QStringLiteral("/file")));
    EXPECT_FALSE(ItemIdentity::of(folder + QStringLiteral("/missing")));
    EXPECT_FALSE(ItemIdentity::of(QString()));
}

} // namespace
