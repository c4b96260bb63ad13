/*
 * Checks which paths below a home count as an AI product's cache or log folder. A table drives one
 * parameterised test, which builds each item in a fresh temporary home and asks twice: by the text
 * of the path alone, then by the real item on disk. Two further tests cover paths outside the home
 * and folders hidden under another mount. In the last one, the identity taken before a mount
 * decides whether a later move to the Trash goes ahead.
 */
#include "core/safety/AICachePaths.h"

#include "support/CaseNames.h"
#include "support/PrivateMounts.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace AICachePaths = kelvo::AICachePaths;
using namespace kelvo::test;

namespace {

enum class Make { Nothing, File, Folder, Link, Pipe };

// One row of the table. Where byName is true and identity false, the path reads well but its item
// is a link, a pipe, absent or reached through a link.
struct Case
{
    const char *name;
    QString path; // below the home
    Make make;
    bool byName;   // the text rules alone
    bool identity; // the whole check on the real item
};

class AICacheRules : public ::testing::TestWithParam<Case>
{
};

TEST_P(AICacheRules, OnlyProductCacheAndLogFoldersQualify)
{
    const Case &c = GetParam();
    const QString home = makeTempDir(QStringLiteral("aihome"));
    // The linked-folder row writes its file through Claude Linked, so data.bin really lies in Real
    // Claude and only the way to it is a link.
    QDir().mkpath(home + QStringLiteral("/Library/Caches/Real Claude"));
    QFile::link(home + QStringLiteral("/Library/Caches/Real Claude"),
                home + QStringLiteral("/Library/Caches/Claude Linked"));

    // The check gets the path as the table spells it, while the item is made at the cleaned path.
    // Library/Caches//Claude is built as Library/Caches/Claude, so the folder is there and the
    // refusal comes from the spelling.
    const QString full = home + QLatin1Char('/') + c.path;
    const QString clean = QDir::cleanPath(full);
    QDir().mkpath(QFileInfo(clean).absolutePath());
    // The Caches row finds its folder already made by the set-up. exists() follows links and is
    // false for a dangling one, hence the second test.
    if (!QFileInfo::exists(clean) && !QFileInfo(clean).isSymLink()) {
        switch (c.make) {
        case Make::Nothing:
            break;
        case Make::File:
            writeFile(clean, "cache\n");
            break;
        case Make::Folder:
            QDir().mkpath(clean);
            break;
        case Make::Link:
            QFile::link(home + QStringLiteral("/Library/Caches/Real Claude"), clean);
            break;
        case Make::Pipe:
            ::mkfifo(QFile::encodeName(clean).constData(), 0600);
            break;
        }
    }

    EXPECT_EQ(AICachePaths::qualifiesByName(full, home), c.byName) << c.name;
    const std::optional<kelvo::ItemIdentity> identity = AICachePaths::identity(full, home);
    EXPECT_EQ(identity.has_value(), c.identity) << c.name;
    if (identity) {
        EXPECT_EQ(identity, kelvo::ItemIdentity::of(full));
    }
}

// Product words match in any letter case but as whole words: com.openai.chat passes, Claudette
// does not. Under Application Support the product folder itself is refused, while cache folders
// such as Cache and GPUCache pass together with what lies in them. Those folder names are
// case-sensitive, so cache is refused.
const Case kCases[] = {
    {"Claude under Caches", QStringLiteral("Library/Caches/Claude"), Make::Folder, true, true},
    {"com.openai.chat under Caches", QStringLiteral("Library/Caches/com.openai.chat"), Make::Folder,
     true, true},
    {"a file deep in a product cache", QStringLiteral("Library/Caches/com.openai.chat/a/b.bin"),
     Make::File, true, true},
    {"Cursor under Logs", QStringLiteral("Library/Logs/Cursor"), Make::Folder, true, true},
    {"product words ignore case", QStringLiteral("Library/Caches/LM Studio"), Make::Folder, true,
     true},
    {"two-word product name", QStringLiteral("Library/Caches/GitHub Copilot"), Make::Folder, true,
     true},
    {"a name that begins with a dot", QStringLiteral("Library/Caches/.claude"), Make::Folder, true,
     true},
    {"the Caches folder itself", QStringLiteral("Library/Caches"), Make::Folder, false, false},
    {"product word inside a longer word", QStringLiteral("Library/Caches/Claudette"), Make::Folder,
     false, false},
    {"product word glued to others", QStringLiteral("Library/Caches/MyCopilotApp"), Make::Folder,
     false, false},
    {"a product folder under Containers", QStringLiteral("Library/Containers/Claude"), Make::Folder,
     false, false},
    {"a product folder under Preferences", QStringLiteral("Library/Preferences/com.openai.chat"),
     Make::Folder, false, false},
    {"a product's Application Support folder", QStringLiteral("Library/Application Support/Claude"),
     Make::Folder, false, false},
    {"its Cache folder", QStringLiteral("Library/Application Support/Claude/Cache"), Make::Folder,
     true, true},
    {"inside its Code Cache", QStringLiteral("Library/Application Support/Claude/Code Cache/js/x"),
     Make::File, true, true},
    {"its GPUCache", QStringLiteral("Library/Application Support/Cursor/GPUCache"), Make::Folder,
     true, true},
    {"its DawnGraphiteCache",
     QStringLiteral("Library/Application Support/Cursor/DawnGraphiteCache"), Make::Folder, true,
     true},
    {"its DawnWebGPUCache", QStringLiteral("Library/Application Support/Cursor/DawnWebGPUCache"),
     Make::Folder, true, true},
    {"its Local Storage", QStringLiteral("Library/Application Support/Claude/Local Storage"),
     Make::Folder, false, false},
    {"its models", QStringLiteral("Library/Application Support/Ollama/models/llama.bin"),
     Make::File, false, false},
    {"cache folder name in other case", QStringLiteral("Library/Application Support/Claude/cache"),
     Make::Folder, false, false},
    {"trailing slash", QStringLiteral("Library/Caches/Claude/"), Make::Folder, false, false},
    {"doubled slash", QStringLiteral("Library/Caches//Claude"), Make::Folder, false, false},
    {"dot piece", QStringLiteral("Library/Caches/./Claude"), Make::Folder, false, false},
    {"dot-dot piece", QStringLiteral("Library/Caches/Claude/../Claude"), Make::Folder, false,
     false},
    {"the product folder is a link", QStringLiteral("Library/Caches/Claude Link"), Make::Link, true,
     false},
    {"reached through a linked folder", QStringLiteral("Library/Caches/Claude Linked/data.bin"),
     Make::File, true, false},
    {"a named pipe", QStringLiteral("Library/Caches/Claude/pipe"), Make::Pipe, true, false},
    {"a path that is not there", QStringLiteral("Library/Logs/Codex/gone.log"), Make::Nothing, true,
     false},
    {"Caches outside the Library", QStringLiteral("Caches/Claude"), Make::Folder, false, false},
};

void PrintTo(const Case &c, std::ostream *os)
{
    *os << c.name;
}

// googletest allows only letters, digits and underscores in these suffixes, and the table's names
// hold spaces and hyphens, so they cannot serve as they stand.
INSTANTIATE_TEST_SUITE_P(Table, AICacheRules, ::testing::ValuesIn(kCases), CaseName());

TEST(AICachePaths, PathsOutsideTheHomeNeverQualify)
{
    const QString home = makeTempDir(QStringLiteral("aihome"));
    // The sibling has the home's whole text as its prefix: for a home /tmp/h it is
    // /tmp/hx/Library/Caches/Claude. A starts-with test without the slash would accept it.
    const QString sibling = home + QStringLiteral("x/Library/Caches/Claude");
    QDir().mkpath(sibling);
    EXPECT_FALSE(AICachePaths::identity(sibling, home));
    EXPECT_FALSE(AICachePaths::identity(QStringLiteral("Library/Caches/Claude"), home));
    // The sibling lies beside the temporary home, not in it, so it is removed by hand. EXPECT
    // carries on after a failure, so this line is still reached.
    QDir(home + QStringLiteral("x")).removeRecursively();
    // No home is no root: the machine's own Library never stands in for the user's.
    EXPECT_FALSE(
        AICachePaths::qualifiesByName(QStringLiteral("/Library/Caches/Claude"), QString()));
}

// A product's cache folder that is in truth a folder of Documents shown there again by a bind
// mount (or another disk mounted there): its files would go to a Trash of that mount and
// never to the user's, so it never qualifies, and a mount made after the user's confirmation
// stops the move.
TEST(AICachePaths, NothingOnAnotherMountQualifies)
{
    PrivateMounts mounts;
    if (!mounts.available()) {
        GTEST_SKIP() << "no mount namespace of our own here";
    }
    const QString home = QFileInfo(makeTempDir(QStringLiteral("aihome"))).canonicalFilePath();
    writeFile(home + QStringLiteral("/Documents/Thesis/chapter1.txt"), "my work\n");
    const QString bound = home + QStringLiteral("/Library/Caches/Claude");
    const QString disk = home + QStringLiteral("/Library/Logs/Codex");
    QDir().mkpath(bound);
    QDir().mkpath(disk);
    // A bind mount within one file system keeps the device number, so comparing device numbers
    // alone would miss it; the tmpfs below has its own.
    ASSERT_TRUE(mounts.bind(home + QStringLiteral("/Documents/Thesis"), bound));
    ASSERT_TRUE(mounts.tmpfs(disk, 1 << 20));
    // Written after the mount, since an earlier file would be hidden beneath the tmpfs.
    writeFile(disk + QStringLiteral("/run.log"), "log\n");
    for (const QString &path : {bound, bound + QStringLiteral("/chapter1.txt"), disk,
                                disk + QStringLiteral("/run.log")}) {
        EXPECT_FALSE(AICachePaths::identity(path, home)) << path.toStdString();
    }

    const QString cache = home + QStringLiteral("/Library/Caches/com.openai.chat");
    writeFile(cache + QStringLiteral("/blob"), "cache\n");
    const std::optional<kelvo::ItemIdentity> confirmed = AICachePaths::identity(cache, home);
    ASSERT_TRUE(confirmed);
    ASSERT_TRUE(mounts.bind(home + QStringLiteral("/Documents/Thesis"), cache));
    // The path text is unchanged but now leads to the Thesis folder, so the identity confirmed
    // earlier no longer fits.
    EXPECT_FALSE(AICachePaths::moveToTrash(cache, home, *confirmed));
    EXPECT_EQ(readFile(home + QStringLiteral("/Documents/Thesis/chapter1.txt")), "my work\n");
    mounts.unmount(cache);
    // Unmounting uncovers the original folder and the same identity is accepted again, so the
    // mount alone caused the refusal.
    EXPECT_TRUE(AICachePaths::moveToTrash(cache, home, *confirmed));
    EXPECT_FALSE(QFileInfo::exists(cache));
}

} // namespace
