/*
 * Tests the store of excluded paths against a real whitelist file, with a FakeFileSystem that
 * records writes and can make reads, writes or folder creation fail. The parse table loads a text
 * through reload() and compares the entries. The other tests edit through add() and remove() and
 * compare the entries, the bytes in the file and the error. Two rules run through them: an edit
 * applies to the file as it is at that moment, and a file that cannot be read is not overwritten.
 */
#include "core/safety/WhitelistStore.h"

#include "platform/AppPaths.h"
#include "support/FakeFileSystem.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace kelvo;
using namespace kelvo::test;

namespace {

// One text per list makes a failed comparison show both lists whole, with order and duplicates
// visible.
std::string joined(const QStringList &list)
{
    return list.join(QStringLiteral(" | ")).toStdString();
}

const QString kMessage = QStringLiteral(
    "Exclusions could not be saved. Check permissions and try again before cleaning.");

struct ParseCase
{
    const char *name;
    // Turned into bytes up to its first zero byte, so a case cannot contain one.
    const char *text;
    QStringList expected;
};

// Has to stay in the namespace of ParseCase, where googletest looks for it when it prints a
// failing case.
void PrintTo(const ParseCase &c, std::ostream *os)
{
    *os << c.name;
}

class WhitelistParseTest : public ::testing::TestWithParam<ParseCase>
{
};

TEST_P(WhitelistParseTest, ReadsTheFileAsTheEngineWritesIt)
{
    const ParseCase &c = GetParam();
    const QString path = makeTempDir() + "/whitelist";
    writeFile(path, QByteArray(c.text));
    WhitelistStore store(path);
    store.reload();
    EXPECT_EQ(joined(store.entries()), joined(c.expected));
}

// The case names become test names, so they keep to letters, digits and underscores. In
// every_line_break the longer escapes are the UTF-8 forms of U+0085, U+2028 and U+2029; each ends
// a line just as a line feed does, which gives seven entries from one text.
INSTANTIATE_TEST_SUITE_P(
    Table, WhitelistParseTest,
    ::testing::Values(
        ParseCase{"blank_comment_and_trims",
                  "/a/b\n\n    # indented comment\n\t/c d  \n",
                  {"/a/b", "/c d"}},
        ParseCase{"crlf", "/a/b\r\n\r\n# c\r\n/c\r\n", {"/a/b", "/c"}},
        ParseCase{"every_line_break",
                  "/1\v/2\f/3\r/4\xC2\x85/5\xE2\x80\xA8/6\xE2\x80\xA9/7",
                  {"/1", "/2", "/3", "/4", "/5", "/6", "/7"}},
        // No-break and ideographic spaces are space separators; the hash only counts first.
        ParseCase{"unicode_spaces", "\xC2\xA0/a\xE3\x80\x80\n/x#y\n  #\n", {"/a", "/x#y"}},
        ParseCase{"duplicates_kept", "/same\n/same\n", {"/same", "/same"}},
        ParseCase{"no_final_line_feed", "~/Projects", {"~/Projects"}}, ParseCase{"empty", "", {}}),
    [](const auto &info) { return std::string(info.param.name); });

class WhitelistStoreTest : public ::testing::Test
{
protected:
    // The order of these members matters: path is built from dir, and store from path and fs. The
    // store works on this very fs, so failures switched on later in a test take effect, and fs has
    // to outlive it.
    QString dir = makeTempDir(QStringLiteral("home"));
    QString path = dir + "/.config/mole/whitelist";
    FakeFileSystem fs;
    WhitelistStore store{path, fs};
};

TEST_F(WhitelistStoreTest, MissingFolderIsCreatedByTheFirstSave)
{
    store.reload();
    EXPECT_TRUE(store.entries().isEmpty());
    // The blanks and the line feed around the path are dropped, while the tilde is kept as typed
    // and not expanded.
    store.add(QStringLiteral("  ~/Keep/This \n"));
    EXPECT_EQ(joined(store.entries()), "~/Keep/This");
    EXPECT_EQ(readFile(path), "~/Keep/This\n");
    EXPECT_FALSE(store.error().has_value());
}

TEST_F(WhitelistStoreTest, SaveWritesOnePathPerLineWithoutComments)
{
    writeFile(path, "# my exclusions\n/a\n\n/b\r\n");
    store.reload();
    store.add(QStringLiteral("/c"));
    // The file is written anew from the entries, so the comment, the blank line and the carriage
    // return after /b are gone.
    EXPECT_EQ(readFile(path), "/a\n/b\n/c\n");

    for (const QString &p : QStringList{"/a", "/b", "/c"}) {
        store.remove(p);
    }
    EXPECT_TRUE(store.entries().isEmpty());
    // An emptied list is saved as a single line feed, not as a file of no bytes.
    EXPECT_EQ(readFile(path), "\n");
}

TEST_F(WhitelistStoreTest, AnEditBeforeTheFirstReadKeepsTheFilesPaths)
{
    writeFile(path, "/a\n/b\n");
    // No reload() came before, so add() has to read the file itself. If it saved only what the
    // store knows, the file would shrink to /c.
    store.add(QStringLiteral("/c"));
    EXPECT_EQ(readFile(path), "/a\n/b\n/c\n");

    WhitelistStore other{path, fs};
    other.remove(QStringLiteral("/a"));
    EXPECT_EQ(readFile(path), "/b\n/c\n");
}

// The user or the engine's own whitelist editor changes the file while Kelvo runs: each edit
// of Kelvo's applies to the file as it is then, so no line added elsewhere is lost.
TEST_F(WhitelistStoreTest, LinesAddedBehindKelvosBackSurviveTheNextEdit)
{
    writeFile(path, "/a\n");
    store.reload();
    store.add(QStringLiteral("/b"));

    // Written past the store and its file system, so the store is not told of the new line.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write("/by hand\n");
    file.close();
    store.add(QStringLiteral("/c"));
    EXPECT_EQ(readFile(path), "/a\n/b\n/by hand\n/c\n");
    EXPECT_EQ(joined(store.entries()), "/a | /b | /by hand | /c");

    // Another writer replaces the file whole, as an editor saves it.
    writeFile(path + ".new", "/a\n/b\n/by hand\n/c\n/engine\n");
    // QFile::rename does not replace an existing file, so the old one has to go first.
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QFile::rename(path + ".new", path));
    store.remove(QStringLiteral("/a"));
    EXPECT_EQ(readFile(path), "/b\n/by hand\n/c\n/engine\n");

    // A path the other writer added already is not added twice.
    writeFile(path, "/b\n/by hand\n/c\n/engine\n/d\n");
    fs.writes.clear();
    store.add(QStringLiteral("/d"));
    // add() reads the file, finds /d there and has nothing to save. The entries below still gain
    // /d, because the fresh reading is kept.
    EXPECT_TRUE(fs.writes.isEmpty());
    EXPECT_EQ(joined(store.entries()), "/b | /by hand | /c | /engine | /d");
}

TEST_F(WhitelistStoreTest, AddIgnoresEmptyMultiLineAndKnownPaths)
{
    store.reload();
    store.add(QStringLiteral("/a"));
    ASSERT_EQ(fs.writes.size(), 1);

    // Set up after the first add(), so it counts only what the texts below cause.
    QSignalSpy changed(&store, &WhitelistStore::changed);
    // A text with a line break inside is refused because the file holds one path per line: /one
    // and /two would come back as two entries. U+2028 counts as such a break too. The last text is
    // trimmed to /a, which is already known.
    for (const QString &text :
         {QStringLiteral(""), QStringLiteral(" \t\n "), QStringLiteral("/one\n/two"),
          QStringLiteral("/one\u2028/two"), QStringLiteral(" /a\n")}) {
        store.add(text);
    }
    EXPECT_EQ(fs.writes.size(), 1) << "nothing more was written";
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(joined(store.entries()), "/a");
}

TEST_F(WhitelistStoreTest, CanonicallyEquivalentSpellingsAreTheSamePath)
{
    // The same visible name, once with a single code point for the accented letter and once with a
    // plain e followed by the combining accent U+0301. QString compares code units, so it sees two
    // different texts.
    const QString composed = QStringLiteral("/Users/r\u00E9sum\u00E9");
    const QString decomposed = QStringLiteral("/Users/re\u0301sume\u0301");
    ASSERT_NE(composed, decomposed);

    store.reload();
    store.add(composed);
    store.add(decomposed);
    EXPECT_EQ(store.entries().size(), 1);
    EXPECT_EQ(store.entries().at(0), composed) << "kept as first written";

    // The spelling that was not stored still finds the entry.
    store.remove(decomposed);
    EXPECT_TRUE(store.entries().isEmpty());
}

TEST_F(WhitelistStoreTest, RemoveTakesEveryCopyAndDoesNotTrim)
{
    writeFile(path, "/dup\n/other\n/dup\n");
    store.reload();

    // add() trims its text but remove() takes it literally, so the leading blank keeps this from
    // matching /other. The unchanged list is saved all the same, as the one write shows.
    store.remove(QStringLiteral(" /other"));
    EXPECT_EQ(joined(store.entries()), "/dup | /other | /dup");
    EXPECT_EQ(readFile(path), "/dup\n/other\n/dup\n") << "rewritten even so";
    EXPECT_EQ(fs.writes.size(), 1);

    store.remove(QStringLiteral("/dup"));
    EXPECT_EQ(joined(store.entries()), "/other");
    EXPECT_EQ(readFile(path), "/other\n");
}

TEST_F(WhitelistStoreTest, FailedWriteDropsTheChangeAndSaysSoUntilASaveSucceeds)
{
    writeFile(path, "/a\n");
    store.reload();
    fs.failWrite << path;

    store.add(QStringLiteral("/b"));
    // The entries go back to what the file holds, so the list never shows an exclusion that was
    // not saved.
    EXPECT_EQ(joined(store.entries()), "/a");
    EXPECT_EQ(store.error(), kMessage);
    EXPECT_EQ(readFile(path), "/a\n");

    fs.failWrite.clear();
    // The path has to be added again: the failed change was dropped and is not kept for another
    // try.
    store.add(QStringLiteral("/b"));
    EXPECT_EQ(joined(store.entries()), "/a | /b");
    EXPECT_FALSE(store.error().has_value());
}

TEST_F(WhitelistStoreTest, FolderThatCannotBeMadeFailsTheSave)
{
    // Makes the creation of the whitelist's folder fail, which is a step before the write itself.
    fs.failMakePath << QFileInfo(path).absolutePath();
    store.reload();
    store.add(QStringLiteral("/b"));
    EXPECT_TRUE(store.entries().isEmpty());
    EXPECT_EQ(store.error(), kMessage);
    EXPECT_FALSE(QFile::exists(path));
}

// A file that is there but could not be read must never be replaced by the (empty) list the
// store shows for it.
TEST_F(WhitelistStoreTest, UnreadableFileIsNeverOverwritten)
{
    const QByteArray original = "/Users/me/Important\n/Users/me/Other\n";
    writeFile(path, original);
    fs.failRead << path;

    store.reload();
    EXPECT_TRUE(store.entries().isEmpty());
    // A failed reading alone sets no error. It is reported when an edit or a save would have to
    // write.
    EXPECT_FALSE(store.error().has_value());

    store.add(QStringLiteral("/new"));
    EXPECT_TRUE(store.entries().isEmpty());
    EXPECT_EQ(store.error(), kMessage);
    store.remove(QStringLiteral("/Users/me/Other"));
    // save() called directly is held back like the edits; otherwise it would write the empty list
    // over the two paths.
    store.save();
    EXPECT_EQ(store.error(), kMessage);
    EXPECT_TRUE(fs.writes.isEmpty());
    EXPECT_EQ(readFile(path), original);

    // Once the file reads again, saving works on what it holds.
    fs.failRead.clear();
    store.reload();
    store.add(QStringLiteral("/new"));
    EXPECT_FALSE(store.error().has_value());
    EXPECT_EQ(readFile(path), original + "/new\n");
}

TEST_F(WhitelistStoreTest, FileThatIsNotUtf8IsNeverOverwritten)
{
    // The bytes FF and FE never occur in UTF-8. The whole file then counts as unreadable, so not
    // even /ok is listed.
    const QByteArray original = "/ok\n/bad\xFF\xFE name\n";
    writeFile(path, original);
    store.reload();
    EXPECT_TRUE(store.entries().isEmpty());

    store.add(QStringLiteral("/new"));
    EXPECT_EQ(store.error(), kMessage);
    EXPECT_TRUE(fs.writes.isEmpty());
    EXPECT_EQ(readFile(path), original);

    // Once the file is fixed, the next edit reads it first and applies to what it holds.
    writeFile(path, "/ok\n");
    // Works without a reload(): an earlier failed reading does not block the store for good.
    store.add(QStringLiteral("/new"));
    EXPECT_EQ(joined(store.entries()), "/ok | /new");
    EXPECT_FALSE(store.error().has_value());
    EXPECT_EQ(readFile(path), "/ok\n/new\n");
}

TEST_F(WhitelistStoreTest, FolderAtTheFilesPlaceCountsAsUnreadable)
{
    // Puts a folder under the file's own name, which makes the reading fail without any help from
    // the fake file system.
    QDir().mkpath(path);
    store.reload();
    store.add(QStringLiteral("/x"));
    EXPECT_EQ(store.error(), kMessage);
    EXPECT_TRUE(QFileInfo(path).isDir());
}

TEST(WhitelistSharedTest, UsesTheEnginesFileAndReadsItOnlyOnReload)
{
    EXPECT_EQ(WhitelistStore::defaultFilePath(), AppPaths::home() + "/.config/mole/whitelist");
    writeFile(WhitelistStore::defaultFilePath(), "/a\n");
    WhitelistStore &store = WhitelistStore::shared();
    // The file already holds /a, yet nothing is listed: getting the shared store reads nothing.
    // This holds as long as nothing in the same process has loaded the shared store before.
    EXPECT_TRUE(store.entries().isEmpty());
    store.reload();
    EXPECT_EQ(joined(store.entries()), "/a");
}

} // namespace
