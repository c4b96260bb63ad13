#include "platform/Trash.h"

#include "support/TestEnvironment.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <gtest/gtest.h>

using namespace kelvo::test;

namespace {

TEST(Trash, MakesTheHomeTrashInsteadOfFilingIntoTheWorkingFolder)
{
    // A fresh account may have no data folder yet.
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    QDir(data).removeRecursively();
    const QString work = makeTempDir(QStringLiteral("cwd"));
    const QString previous = QDir::currentPath();
    QDir::setCurrent(work);

    const QString item = makeTempDir(QStringLiteral("items")) + QStringLiteral("/note.txt");
    writeFile(item, "note\n");
    const bool moved = kelvo::Trash::moveToTrash(item);
    QDir::setCurrent(previous);

    EXPECT_TRUE(moved);
    EXPECT_FALSE(QFileInfo::exists(item));
    EXPECT_EQ(readFile(kelvo::Trash::homeLocation() + QStringLiteral("/files/note.txt")),
              QByteArray("note\n"));
    EXPECT_FALSE(QFileInfo::exists(work + QStringLiteral("/files")));
    EXPECT_FALSE(kelvo::Trash::moveToTrash(item));
}

} // namespace
