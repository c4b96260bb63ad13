/*
 * Compares the throughput of AppUpdateInstaller::sha256 with that of the sha256sum command on one
 * shared 1 GiB file. Whichever benchmark runs first creates the file through container(), outside
 * its timed loop. Both report bytes per second, and the in-process one also reports how far
 * resident memory rose.
 */
#include "support/Goal.h"
#include "support/ProcessMemory.h"

#include "core/services/AppUpdateInstaller.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace {

constexpr qint64 kContainerBytes = qint64(1) << 30;

// A 1 GB container of random bytes, made once; the page cache holds it for both readers.
const QString &container()
{
    // Static, so the folder outlives both benchmarks and is removed at process exit.
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString file = dir.path() + QStringLiteral("/release.dmg");
        QFile out(file);
        QFile random(QStringLiteral("/dev/urandom"));
        if (!out.open(QIODevice::WriteOnly) || !random.open(QIODevice::ReadOnly)) {
            return QString();
        }
        const QByteArray chunk = random.read(1 << 20);
        // The same 1 MiB chunk is written 1024 times; the file closes as the lambda returns, which
        // flushes it before anyone reads the path.
        for (qint64 written = 0; written < kContainerBytes; written += chunk.size()) {
            out.write(chunk);
        }
        return file;
    }();
    return path;
}

void ContainerDigest(benchmark::State &state)
{
    const QString path = container();
    kelvo::bench::clearPeak();
    const qint64 before = kelvo::bench::statusBytes("VmRSS");
    for (auto _ : state) {
        benchmark::DoNotOptimize(kelvo::AppUpdateInstaller::sha256(path));
    }
    state.SetBytesProcessed(state.iterations() * kContainerBytes);
    state.counters["extra_memory_MB"] = double(kelvo::bench::statusBytes("VmHWM") - before) / 1e6;
    kelvo::bench::goal(state, "≥ 80 % of Sha256sum's bytes_per_second, extra_memory_MB flat (a few "
                              "MB whatever the size)");
}

// The reference: coreutils' sha256sum over the same file.
void Sha256sum(benchmark::State &state)
{
    const QString path = container();
    for (auto _ : state) {
        QProcess sum;
        sum.start(QStringLiteral("sha256sum"), {path});
        sum.waitForFinished(-1);
        benchmark::DoNotOptimize(sum.readAllStandardOutput());
    }
    state.SetBytesProcessed(state.iterations() * kContainerBytes);
    kelvo::bench::goal(state, "the reference");
}

} // namespace

BENCHMARK(ContainerDigest)->Unit(benchmark::kMillisecond)->Iterations(3);
// The hashing happens in a child process, so only wall-clock time gives a meaningful rate here.
BENCHMARK(Sha256sum)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
