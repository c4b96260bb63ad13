/*
 * Times ZipArchive::extract on an archive of 200 folders with 100 small text files each. The
 * archive is written once to a temporary folder; each iteration then unpacks it into a new folder
 * and deletes the result, with timing paused around everything but the extraction.
 */
#include "support/Goal.h"

#include "platform/FileTree.h"
#include "platform/ZipArchive.h"
#include "support/ZipBuilder.h"

#include <QDir>
#include <QTemporaryDir>

namespace {

void ZipExtraction(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString archive = dir.path() + QStringLiteral("/release.zip");
    kelvo::test::ZipBuilder zip;
    zip.folder(QStringLiteral("Demo.app"));
    for (int folder = 0; folder < 200; ++folder) {
        const QString name = QStringLiteral("Demo.app/Contents/Resources/%1").arg(folder);
        zip.folder(name);
        for (int file = 0; file < 100; ++file) {
            // Sizes run from 200 to 299 bytes, and the filling letter goes from a to z, starting
            // over at file 26.
            zip.file(name + QStringLiteral("/file-%1.txt").arg(file),
                     QByteArray(200 + file, 'a' + char(file % 26)));
        }
    }
    zip.write(archive);
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString contents = dir.path() + QStringLiteral("/contents-%1").arg(round++);
        QDir().mkpath(contents);
        state.ResumeTiming();
        kelvo::ZipArchive::extract(archive, contents);
        state.PauseTiming();
        kelvo::FileTree::removeAll(contents);
        state.ResumeTiming();
    }
    // This is 200 folders times 100 files, so it has to change along with the loops above.
    state.counters["files"] = 20000;
    kelvo::bench::goal(state, "< 3 s");
}

} // namespace

BENCHMARK(ZipExtraction)->Unit(benchmark::kMillisecond)->Iterations(3);
