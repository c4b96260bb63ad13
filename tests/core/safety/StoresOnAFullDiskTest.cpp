#include "core/safety/OperationLogStore.h"
#include "core/safety/WhitelistStore.h"

#include "support/FileSizeLimit.h"
#include "support/PrivateMounts.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>

#include <gtest/gtest.h>

using namespace kelvo;
using namespace kelvo::test;

namespace {

enum class Store { Exclusions, OperationLog };
enum class Limit { FullDisk, FileSizeLimit };

struct DiskCase
{
    const char *name;
    Store store;
    Limit limit;
    int entries; // what the file holds before the failing save
};

void PrintTo(const DiskCase &c, std::ostream *os)
{
    *os << c.name;
}

class StoresOnAFullDisk : public ::testing::TestWithParam<DiskCase>
{
};

// The save after one more edit cannot be written whole. Small files (which a buffered writer
// only writes at its last flush) and large ones alike: the file keeps every byte it had, the
// exclusion list says its save failed and shows what the file holds, and the operation log
// keeps the new entry in memory.
TEST_P(StoresOnAFullDisk, KeepTheOldFileWhole)
{
    const DiskCase &c = GetParam();
    const QString folder = makeTempDir(QStringLiteral("disk"));
    PrivateMounts mounts;
    if (c.limit == Limit::FullDisk && !mounts.tmpfs(folder, 1 << 20)) {
        GTEST_SKIP() << "no mount namespace of our own here";
    }
    const QString path =
        folder + (c.store == Store::Exclusions ? QStringLiteral("/whitelist")
                                               : QStringLiteral("/operation-log.json"));
    // The file as earlier saves left it.
    if (c.store == Store::Exclusions) {
        QStringList entries;
        for (int i = 0; i < c.entries; ++i) {
            entries << QStringLiteral("/Users/me/Projects/keep-this-folder-%1").arg(i);
        }
        writeFile(path, WhitelistStore::serialise(entries));
    } else {
        QJsonArray entries;
        for (int i = 0; i < c.entries; ++i) {
            entries.append(
                QJsonObject{{"id", QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()},
                            {"stamp", 780000000.0 - i},
                            {"kind", "sweep"},
                            {"summary", QStringLiteral("Full cleanup completed %1").arg(i)}});
        }
        writeFile(path, QJsonDocument(entries).toJson(QJsonDocument::Compact));
    }
    const QByteArray before = readFile(path);
    ASSERT_FALSE(before.isEmpty());

    // The next edit, with the disk full or the size limit at the file's present size.
    std::optional<FileSizeLimit> limit;
    if (c.limit == Limit::FullDisk) {
        PrivateMounts::fillUp(folder);
    } else {
        limit.emplace(before.size());
        ASSERT_TRUE(limit->active());
    }
    const QString longText(300, QLatin1Char('z'));
    if (c.store == Store::Exclusions) {
        WhitelistStore store(path);
        store.reload();
        store.add(QStringLiteral("/Users/me/") + longText);
        limit.reset();
        EXPECT_EQ(store.error(), WhitelistStore::kSaveFailedMessage);
        EXPECT_EQ(store.entries().size(), c.entries);
        EXPECT_EQ(WhitelistStore::serialise(store.entries()), before);
    } else {
        OperationLogStore store(path);
        ASSERT_EQ(store.entries().size(), c.entries);
        store.log(QStringLiteral("sweep"), longText);
        limit.reset();
        EXPECT_EQ(store.entries().size(), std::min(c.entries + 1, 200));
        EXPECT_EQ(store.entries().first().summary, longText);
    }
    EXPECT_EQ(readFile(path), before);
    QStringList left = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    left.removeOne(QStringLiteral(".filler"));
    EXPECT_EQ(left, QStringList{QFileInfo(path).fileName()});
}

INSTANTIATE_TEST_SUITE_P(
    Table, StoresOnAFullDisk,
    ::testing::Values(
        DiskCase{"SmallExclusionsOnAFullDisk", Store::Exclusions, Limit::FullDisk, 3},
        DiskCase{"LargeExclusionsOnAFullDisk", Store::Exclusions, Limit::FullDisk, 2000},
        DiskCase{"SmallExclusionsPastTheSizeLimit", Store::Exclusions, Limit::FileSizeLimit, 3},
        DiskCase{"LargeExclusionsPastTheSizeLimit", Store::Exclusions, Limit::FileSizeLimit, 2000},
        DiskCase{"SmallLogOnAFullDisk", Store::OperationLog, Limit::FullDisk, 40},
        DiskCase{"FullLogOnAFullDisk", Store::OperationLog, Limit::FullDisk, 200},
        DiskCase{"SmallLogPastTheSizeLimit", Store::OperationLog, Limit::FileSizeLimit, 40},
        DiskCase{"FullLogPastTheSizeLimit", Store::OperationLog, Limit::FileSizeLimit, 200}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
