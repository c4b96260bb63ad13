#include "support/Goal.h"

#include "features/disk/LargestFiles.h"
#include "platform/FileWalk.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int kTopFolders = 50;
constexpr int kFoldersEach = 100; // 5,000 folders
constexpr int kFilesEach = 40;    // 200,000 files

// The generated tree: KELVO_WALK_TREE when set (kept, so a script can also time find on it),
// else a folder of the benchmark's own, removed at the end.
class Tree
{
public:
    Tree()
    {
        const QByteArray given = qgetenv("KELVO_WALK_TREE");
        m_path = given.isEmpty()
                     ? QDir::tempPath() +
                           QStringLiteral("/kelvo-walk-%1").arg(QString::number(::getpid()))
                     : QString::fromLocal8Bit(given);
        m_owned = given.isEmpty();
        if (!QFileInfo::exists(m_path + QStringLiteral("/.complete"))) {
            make();
        }
    }
    ~Tree()
    {
        if (m_owned) {
            QDir(m_path).removeRecursively();
        }
    }
    const QString &path() const { return m_path; }

private:
    void make()
    {
        quint32 seed = 12345;
        for (int top = 0; top < kTopFolders; ++top) {
            for (int sub = 0; sub < kFoldersEach; ++sub) {
                const QString folder = m_path + QStringLiteral("/t%1/s%2").arg(top).arg(sub);
                QDir().mkpath(folder);
                for (int file = 0; file < kFilesEach; ++file) {
                    seed = seed * 1664525u + 1013904223u;
                    const QByteArray name =
                        QFile::encodeName(folder + QStringLiteral("/file-%1.dat").arg(file));
                    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
                    if (fd >= 0) {
                        // Sparse: a size without the blocks, so the tree costs inodes only.
                        (void)::ftruncate(fd, static_cast<off_t>(seed % 50'000'000));
                        ::close(fd);
                    }
                }
            }
        }
        QFile done(m_path + QStringLiteral("/.complete"));
        (void)done.open(QIODevice::WriteOnly);
    }

    QString m_path;
    bool m_owned = false;
};

Tree &tree()
{
    static Tree instance;
    return instance;
}

// The whole search of the Disk map over the tree: the walk and the 50-largest collection.
void LargestFilesWalk(benchmark::State &state)
{
    kelvo::AnalyzeEntry start;
    start.path = tree().path();
    start.name = QStringLiteral("tree");
    start.is_dir = true;
    const QList<kelvo::AnalyzeEntry> starting{start};
    for (auto _ : state) {
        benchmark::DoNotOptimize(kelvo::LargestFiles::find(starting, [] { return false; }));
    }
    state.SetItemsProcessed(state.iterations() * kTopFolders * kFoldersEach * kFilesEach);
    kelvo::bench::goal(state, "≥ find -printf (walk-vs-find), goal 2× as fast");
}

} // namespace

BENCHMARK(LargestFilesWalk)->Unit(benchmark::kMillisecond)->UseRealTime();
