#include "platform/FileWalk.h"

#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace kelvo;
using namespace kelvo::test;

namespace {

struct Step
{
    QString path; // empty: an entry that is not a file
    qint64 size = 0;
    bool operator==(const Step &) const = default;
};

// The walk's rules done plainly on one thread, depth first in the order the folders list
// their entries: one step for each entry (where `stop` is asked), with the file's path and
// size when it is a regular file.
void oneThreadWalk(const QByteArray &folder, QList<Step> &steps)
{
    DIR *dir = ::opendir(folder.constData());
    if (!dir) {
        return;
    }
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name == "." || name == "..") {
            continue;
        }
        const QByteArray path = folder + '/' + name;
        struct stat st;
        if (::lstat(path.constData(), &st) != 0) {
            steps.append(Step());
        } else if (S_ISREG(st.st_mode)) {
            steps.append({QFile::decodeName(path), static_cast<qint64>(st.st_size)});
        } else {
            steps.append(Step());
            if (S_ISDIR(st.st_mode) && !name.endsWith(".app")) {
                oneThreadWalk(path, steps);
            }
        }
    }
    ::closedir(dir);
}

// A tree with many folders right below the start, nested folders, empty ones, packages and
// links: the walk (several threads) meets the entries exactly as one thread does.
TEST(FileWalk, MeetsEveryEntryInTheOneThreadOrder)
{
    const QString root = makeTempDir(QStringLiteral("walk"));
    quint32 seed = 3;
    const auto next = [&] { return (seed = seed * 1664525u + 1013904223u) >> 8; };
    for (int top = 0; top < 24; ++top) {
        const QString folder = root + QStringLiteral("/t%1").arg(top);
        QDir().mkpath(folder);
        for (int sub = 0; sub < int(next() % 4); ++sub) {
            const QString inner = folder + QStringLiteral("/s%1/deeper").arg(sub);
            QDir().mkpath(inner);
            writeFile(inner + QStringLiteral("/f.bin"), QByteArray(int(next() % 5000), 'x'));
        }
        for (int file = 0; file < int(next() % 6); ++file) {
            writeFile(folder + QStringLiteral("/.f%1").arg(file),
                      QByteArray(int(next() % 900), 'y'));
        }
    }
    writeFile(root + "/t3/Big.app/inside.bin", QByteArray(100, 'a'));
    writeFile(root + "/top.bin", QByteArray(10, 't'));
    QFile::link(root + "/t1", root + "/t2/link-to-t1");
    QFile::link(root + "/top.bin", root + "/t4/link-to-top");

    QList<Step> expected;
    oneThreadWalk(QFile::encodeName(root), expected);
    ASSERT_GT(expected.size(), 100);

    // Told to stop nowhere, inside a folder a thread walked, and before the first entry.
    for (const int stopAt : {1 << 30, int(expected.size() / 2), 0}) {
        QList<Step> steps;
        int asked = 0;
        const FileWalk::Outcome outcome = FileWalk::regularFiles(
            root,
            [&] {
                if (++asked > stopAt) {
                    return true;
                }
                steps.append(Step());
                return false;
            },
            [&](const FileWalk::File &file) {
                steps.last() = {file.path(), file.size()};
            });
        const bool all = stopAt >= expected.size();
        EXPECT_EQ(outcome, all ? FileWalk::Outcome::Finished : FileWalk::Outcome::Stopped);
        EXPECT_EQ(asked, all ? expected.size() : stopAt + 1);
        EXPECT_EQ(steps, expected.mid(0, all ? expected.size() : stopAt)) << stopAt;
    }
}

} // namespace
