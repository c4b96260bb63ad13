/*
 * Checks the operation log, a JSON array on disk with the newest entry first. A store reads its
 * file when constructed, and log() then puts an entry at the front, trims the list and rewrites
 * the file. The tests follow that path through first use, files from another writer, malformed
 * files and the 200-entry cap. The rest make reading or writing fail, and there the rule is that
 * memory keeps the new entry while the file on disk keeps its old bytes.
 */
#include "core/safety/OperationLogStore.h"

#include "platform/AppPaths.h"
#include "support/FakeFileSystem.h"
#include "support/FileSizeLimit.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace kelvo;
using namespace kelvo::test;

namespace {

const char *kIdA = "0F8E4C52-6A9B-4D1E-9C3F-2B7A1D5E8F60";
const char *kIdB = "5b3c9d11-2e4f-4a6b-8c7d-9e0f1a2b3c4d"; // lower case, as some writers leave it
const char *kIdC = "A1B2C3D4-E5F6-4789-ABCD-EF0123456789";

// QJsonObject keeps its keys sorted, so the text comes out as id, kind, stamp, summary whatever
// order is given here. That lets a test search for it in a file the store wrote.
QString record(const QString &id, double stamp, const QString &kind, const QString &summary)
{
    return QString::fromUtf8(
        QJsonDocument(
            QJsonObject{{"id", id}, {"stamp", stamp}, {"kind", kind}, {"summary", summary}})
            .toJson(QJsonDocument::Compact));
}

QByteArray records(int count)
{
    QStringList items;
    // Stamps fall by one second per entry, so the array is newest first, as the store keeps it.
    for (int i = 0; i < count; ++i) {
        items << record(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(),
                        780000000.0 - i, QStringLiteral("tune"), QStringLiteral("entry %1").arg(i));
    }
    return ("[" + items.join(',') + "]").toUtf8();
}

// Text that does not parse, or has no array at the top, gives an empty array, so callers check the
// size before trusting an element.
QJsonArray fileArray(const QString &path)
{
    return QJsonDocument::fromJson(readFile(path)).array();
}

class OperationLogStoreTest : public ::testing::Test
{
protected:
    QString dir = makeTempDir(QStringLiteral("support"));
    // Built from dir, which must therefore stay declared first. The Kelvo folder does not exist
    // yet.
    QString path = dir + "/Kelvo/operation-log.json";
};

TEST_F(OperationLogStoreTest, FirstEntryCreatesFolderAndOneElementFile)
{
    OperationLogStore store(path);
    EXPECT_TRUE(store.entries().isEmpty());

    QSignalSpy changed(&store, &OperationLogStore::changed);
    const double before = HistoryEntry::stampNow();
    store.log(QStringLiteral("sweep"), QStringLiteral("Freed 1.2 GB"));
    const double after = HistoryEntry::stampNow();
    // The signal may come more than once for an entry; at least one is required.
    EXPECT_GE(changed.count(), 1);

    ASSERT_TRUE(QFile::exists(path));
    const QByteArray bytes = readFile(path);
    EXPECT_EQ(QJsonDocument::fromJson(bytes).toJson(QJsonDocument::Compact), bytes)
        << "compact form";
    const QJsonArray array = fileArray(path);
    ASSERT_EQ(array.size(), 1);
    const QJsonObject object = array.at(0).toObject();
    EXPECT_EQ(object.keys(), (QStringList{"id", "kind", "stamp", "summary"}));
    const QString id = object.value("id").toString();
    // 32 hex digits and 4 hyphens make 36, so there are no braces.
    EXPECT_EQ(id.size(), 36);
    EXPECT_EQ(id, id.toUpper());
    EXPECT_EQ(QUuid::fromString(id), store.entries().at(0).id);
    // Seconds since 2001, not since 1970.
    const double stamp = object.value("stamp").toDouble();
    EXPECT_GE(stamp, before);
    EXPECT_LE(stamp, after);
    EXPECT_EQ(object.value("kind").toString(), "sweep");
    EXPECT_EQ(object.value("summary").toString(), "Freed 1.2 GB");
    // Confusing the 2001 and 1970 epochs would put the date some 978 million seconds, or 31 years,
    // off, far beyond the 5 allowed for a slow run.
    EXPECT_NEAR(store.entries().at(0).date().toSecsSinceEpoch(), QDateTime::currentSecsSinceEpoch(),
                5);
}

TEST_F(OperationLogStoreTest, ReadsAnotherWritersFileAndRewritesItFaithfully)
{
    // Keys in any order, lower-case ids, extra members, stamps with long fractions.
    writeFile(path, QStringLiteral(R"([
  {"summary": "Removed 2 apps", "kind": "uninstall", "stamp": 787654321.123456, "id": "%1"},
  {"id": "%2", "extra": {"nested": true}, "stamp": 787650000, "kind": "AI Cleanup", "summary": ""},
  {"kind": "Optimize", "id": "%3", "summary": "Applied 4 tweaks · undo saved’", "stamp": 1.5e-3}
])")
                        .arg(kIdA, kIdB, kIdC)
                        .toUtf8());

    OperationLogStore store(path);
    ASSERT_EQ(store.entries().size(), 3);
    EXPECT_EQ(store.entries().at(0),
              (HistoryEntry{QUuid::fromString(QString::fromUtf8(kIdA)), 787654321.123456,
                            "uninstall", "Removed 2 apps"}));
    EXPECT_EQ(store.entries().at(1).id, QUuid::fromString(QString::fromUtf8(kIdB)));
    EXPECT_EQ(store.entries().at(1).summary, "");
    EXPECT_EQ(store.entries().at(2).summary, "Applied 4 tweaks · undo saved’");
    EXPECT_EQ(store.entries().at(2).stamp, 1.5e-3);

    store.log(QStringLiteral("tune"), QStringLiteral("Done"));
    const QString text = QString::fromUtf8(readFile(path));
    EXPECT_TRUE(text.contains(record(kIdA, 787654321.123456, "uninstall", "Removed 2 apps")))
        << text.toStdString();
    // The id was read in lower case and is written in upper case. The free-form kind and the empty
    // summary pass through, and the whole-number stamp gains no decimal point.
    EXPECT_TRUE(text.contains(
        QStringLiteral(R"({"id":"%1","kind":"AI Cleanup","stamp":787650000,"summary":""})")
            .arg(QString::fromUtf8(kIdB).toUpper())))
        << text.toStdString();
    EXPECT_FALSE(text.contains("extra"));

    OperationLogStore reread(path);
    ASSERT_EQ(reread.entries().size(), 4);
    EXPECT_EQ(reread.entries().at(0).kind, "tune");
    // Equality covers the stamps too, so their fractions must survive writing and reading without
    // rounding.
    EXPECT_EQ(reread.entries().mid(1), store.entries().mid(1));
}

struct RejectedFile
{
    const char *name;
    const char *json;
};

void PrintTo(const RejectedFile &c, std::ostream *os)
{
    *os << c.name;
}

class RejectedLogFileTest : public OperationLogStoreTest,
                            public ::testing::WithParamInterface<RejectedFile>
{
};

// One bad element rejects the whole file: element_not_object and missing_summary both begin with a
// valid record, yet no entry is loaded. Loading alone writes nothing. The next log() replaces the
// file, because its content was read and found unusable; a file that cannot be read at all is
// treated differently further down.
TEST_P(RejectedLogFileTest, StartsEmptyAndLeavesTheFileUntilTheNextEntry)
{
    // %1 in a row stands for kIdA; replace() leaves rows without it as they are.
    const QByteArray original = QString::fromUtf8(GetParam().json).replace("%1", kIdA).toUtf8();
    writeFile(path, original);

    OperationLogStore store(path);
    EXPECT_TRUE(store.entries().isEmpty());
    EXPECT_EQ(readFile(path), original);

    store.log(QStringLiteral("sweep"), QStringLiteral("x"));
    EXPECT_EQ(fileArray(path).size(), 1);
}

// QUuid itself accepts an id in braces, so the loader has to be stricter than its parser to refuse
// id_in_braces.
INSTANTIATE_TEST_SUITE_P(
    Table, RejectedLogFileTest,
    ::testing::Values(
        RejectedFile{"not_json", "this is not json"},
        RejectedFile{"truncated", R"([{"id":"%1","stamp":1,"kind":"sweep","summary":"a"})"},
        RejectedFile{"object_at_top", R"({"id":"%1","stamp":1,"kind":"sweep","summary":"a"})"},
        RejectedFile{"element_not_object", R"([{"id":"%1","stamp":1,"kind":"a","summary":"b"},3])"},
        RejectedFile{
            "missing_summary",
            R"([{"id":"%1","stamp":1,"kind":"a","summary":"b"},{"id":"%1","stamp":2,"kind":"a"}])"},
        RejectedFile{"null_summary", R"([{"id":"%1","stamp":1,"kind":"a","summary":null}])"},
        RejectedFile{"stamp_as_date",
                     R"([{"id":"%1","stamp":"2024-05-01T10:00:00Z","kind":"a","summary":"b"}])"},
        RejectedFile{"kind_number", R"([{"id":"%1","stamp":1,"kind":7,"summary":"b"}])"},
        RejectedFile{"id_not_uuid", R"([{"id":"not-a-uuid","stamp":1,"kind":"a","summary":"b"}])"},
        RejectedFile{"id_in_braces", R"([{"id":"{%1}","stamp":1,"kind":"a","summary":"b"}])"},
        RejectedFile{
            "id_without_hyphens",
            R"([{"id":"0F8E4C526A9B4D1E9C3F2B7A1D5E8F60","stamp":1,"kind":"a","summary":"b"}])"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(OperationLogStoreTest, AcceptsAnEmptyArray)
{
    writeFile(path, "[]");
    OperationLogStore store(path);
    EXPECT_TRUE(store.entries().isEmpty());
}

TEST_F(OperationLogStoreTest, KeepsTheNewest200AfterEachEntryButLoadsLongerFilesWhole)
{
    for (int count : {199, 200, 250}) {
        writeFile(path, records(count));
        OperationLogStore store(path);
        ASSERT_EQ(store.entries().size(), count);
        const QList<HistoryEntry> before = store.entries();

        store.log(QStringLiteral("Optimize"), QStringLiteral("new"));
        // 199 entries and the new one make 200, and nothing is lost. With 200 the oldest drops
        // out. With 250 all are loaded, but the first log() keeps the new one and the 199 newest,
        // dropping 51 at once.
        const qsizetype kept = std::min<qsizetype>(count + 1, 200);
        ASSERT_EQ(store.entries().size(), kept) << count;
        EXPECT_EQ(store.entries().at(0).summary, "new");
        EXPECT_EQ(store.entries().mid(1), before.mid(0, kept - 1)) << count;
        EXPECT_EQ(fileArray(path).size(), kept) << count;
    }
}

TEST_F(OperationLogStoreTest, NewestEntryComesFirstInListAndFile)
{
    OperationLogStore store(path);
    store.log(QStringLiteral("sweep"), QStringLiteral("first"));
    store.log(QStringLiteral("my own kind"), QStringLiteral(""));
    ASSERT_EQ(store.entries().size(), 2);
    EXPECT_EQ(store.entries().at(0).kind, "my own kind");
    EXPECT_EQ(store.entries().at(1).summary, "first");
    const QJsonArray array = fileArray(path);
    EXPECT_EQ(array.at(0).toObject().value("kind").toString(), "my own kind");
    EXPECT_EQ(array.at(0).toObject().value("summary").toString(), "");
    EXPECT_EQ(array.at(1).toObject().value("summary").toString(), "first");
}

TEST_F(OperationLogStoreTest, FailedWriteKeepsTheEntryForNowAndTheOldFileIntact)
{
    writeFile(path, records(3));
    const QByteArray original = readFile(path);
    FakeFileSystem fs;
    fs.failWrite << path;

    OperationLogStore store(path, fs);
    store.log(QStringLiteral("sweep"), QStringLiteral("not saved"));
    EXPECT_EQ(store.entries().size(), 4);
    EXPECT_EQ(fs.writes, QStringList{path});
    EXPECT_EQ(readFile(path), original);

    // A new store sees only what reached the disk, so the unsaved fourth entry is gone.
    OperationLogStore restarted(path);
    EXPECT_EQ(restarted.entries().size(), 3);
}

TEST_F(OperationLogStoreTest, UnreadableFileOrFolderGivesAnEmptyHistory)
{
    writeFile(path, records(2));
    FakeFileSystem fs;
    fs.failRead << path;
    OperationLogStore unreadable(path, fs);
    EXPECT_TRUE(unreadable.entries().isEmpty());

    // Set after construction, so the store meets this second failure only while logging, and log()
    // still has to keep the entry.
    fs.failMakePath << QFileInfo(path).absolutePath();
    unreadable.log(QStringLiteral("sweep"), QStringLiteral("kept in memory"));
    EXPECT_EQ(unreadable.entries().size(), 1);

    const QString folderInstead = dir + "/other/operation-log.json";
    // Makes a folder under the log file's own name, so the real file system, not the fake, refuses
    // to read it as a file.
    QDir().mkpath(folderInstead);
    OperationLogStore store(folderInstead);
    EXPECT_TRUE(store.entries().isEmpty());
    store.log(QStringLiteral("sweep"), QStringLiteral("x"));
    EXPECT_EQ(store.entries().size(), 1);
}

// A file that is there but cannot be read may hold a full history; the entries made meanwhile
// live in memory only, like those of a failed write.
TEST_F(OperationLogStoreTest, UnreadableFileIsNeverWrittenOver)
{
    writeFile(path, records(150));
    const QByteArray original = readFile(path);
    FakeFileSystem fs;
    fs.failRead << path;

    OperationLogStore store(path, fs);
    store.log(QStringLiteral("sweep"), QStringLiteral("in memory"));
    store.log(QStringLiteral("tune"), QStringLiteral("in memory too"));
    EXPECT_EQ(store.entries().size(), 2);
    // Not even an attempt is recorded. Writing here would replace 150 unread entries with the two
    // in memory.
    EXPECT_TRUE(fs.writes.isEmpty());
    EXPECT_EQ(readFile(path), original);
    EXPECT_EQ(OperationLogStore(path).entries().size(), 150);
}

// A write that the disk cuts short (here the process's file-size limit) must not destroy the
// history already on disk.
TEST_F(OperationLogStoreTest, WriteCutShortLeavesThePreviousHistoryReadable)
{
    writeFile(path, records(5));
    const QByteArray original = readFile(path);
    OperationLogStore store(path);

    {
        // The five records take roughly 500 bytes and fit under 4096, while the summary alone has
        // 65,536 characters, so the new file is bound to hit the limit. The scope lifts the limit
        // again before the checks and later tests, as it applies to the whole process.
        const FileSizeLimit limit(4096);
        ASSERT_TRUE(limit.active());
        store.log(QStringLiteral("sweep"), QString(64 * 1024, QLatin1Char('x')));
    }

    EXPECT_EQ(store.entries().size(), 6);
    EXPECT_EQ(readFile(path), original);
    EXPECT_EQ(OperationLogStore(path).entries().size(), 5);
}

TEST(OperationLogSharedTest, LivesInKelvosFolderAndReadsItOnFirstUse)
{
    const QString path = OperationLogStore::defaultFilePath();
    EXPECT_EQ(path, AppPaths::applicationSupport() + "/Kelvo/operation-log.json");
    // Has to come before the first shared() call in the process, since the one instance reads its
    // file then and later calls return that same object.
    writeFile(path, records(7));
    EXPECT_EQ(OperationLogStore::shared().entries().size(), 7);
    EXPECT_EQ(&OperationLogStore::shared(), &OperationLogStore::shared());
}

} // namespace
