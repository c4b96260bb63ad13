// The native readings of one sampler pass, counted in process CPU time so the pool threads
// that read, list and parse count too.

#include "support/Goal.h"

#include "core/models/StatusSnapshot.h"
#include "core/services/GPUInsights.h"
#include "core/services/KelvoRenderGate.h"
#include "core/services/LiveHostMetrics.h"
#include "core/services/MacSystemReports.h"
#include "core/services/ProcessReadings.h"
#include "platform/DefaultRoute.h"
#include "platform/FileSystemSpace.h"
#include "platform/HardwareSensors.h"
#include "platform/KernelFiles.h"
#include "platform/MemoryPressure.h"
#include "platform/WirelessInterface.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFutureWatcher>
#include <QTemporaryDir>

namespace {

using namespace kelvo;

QByteArray fixture(const char *name)
{
    // The folder is a string literal supplied by the build and joined to the slash at compile
    // time.
    QFile file(QStringLiteral(KELVO_BENCH_FIXTURES "/") + QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly)) {
        // Aborts the whole run, since a benchmark over empty input would report a misleadingly
        // short time.
        qFatal("missing bench fixture %s", name);
    }
    return file.readAll();
}

void put(const QString &root, const QString &relative, const QByteArray &contents)
{
    const QString path = root + QLatin1Char('/') + relative;
    // Parent folders are created on demand, so the callers can list files in whatever order they
    // like.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(contents);
    }
}

// A laptop's kernel files: Wi-Fi, two routes, a coretemp and an amdgpu chip, thermal zones.
class FixtureTree
{
public:
    FixtureTree()
    {
        const QString proc = m_dir.path() + QStringLiteral("/proc");
        const QString sys = m_dir.path() + QStringLiteral("/sys");
        put(proc, QStringLiteral("pressure/memory"),
            "some avg10=1.20 avg60=0.80 avg300=0.10 total=123456\n"
            "full avg10=0.00 avg60=0.00 avg300=0.00 total=4567\n");
        // Addresses are hexadecimal in little-endian byte order, as Linux prints them: 0101A8C0 is
        // 192.168.1.1. The first row, with destination 0 and a gateway, is the default route; the
        // second is the local network 192.168.1.0.
        put(proc, QStringLiteral("net/route"),
            "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n"
            "wlan0\t00000000\t0101A8C0\t0003\t0\t0\t600\t00000000\t0\t0\t0\n"
            "wlan0\t0001A8C0\t00000000\t0001\t0\t0\t600\t00FFFFFF\t0\t0\t0\n");
        put(proc, QStringLiteral("net/wireless"),
            "Inter-| sta-|   Quality        |   Discarded packets               | Missed | WE\n"
            " face | tus | link level noise |  nwid  crypt   frag  retry   misc | beacon | 22\n"
            " wlan0: 0000   58.  -52.  -256        0      0      0      0     12        0\n");
        // The kernel's hardware types: 772 is loopback and 1 is Ethernet. What marks wlan0 as
        // Wi-Fi is the wireless folder created below.
        put(sys, QStringLiteral("class/net/lo/type"), "772\n");
        put(sys, QStringLiteral("class/net/eth0/type"), "1\n");
        QDir().mkpath(sys + QStringLiteral("/class/net/wlan0/wireless"));
        put(sys, QStringLiteral("class/hwmon/hwmon0/name"), "acpitz\n");
        // hwmon and thermal zone temperatures are in thousandths of a degree, so this is 41 °C.
        put(sys, QStringLiteral("class/hwmon/hwmon0/temp1_input"), "41000\n");
        put(sys, QStringLiteral("class/hwmon/hwmon1/name"), "amdgpu\n");
        put(sys, QStringLiteral("class/hwmon/hwmon1/temp1_label"), "edge\n");
        put(sys, QStringLiteral("class/hwmon/hwmon1/temp1_input"), "47000\n");
        put(sys, QStringLiteral("class/hwmon/hwmon2/name"), "coretemp\n");
        // Inputs count from 1 while cores count from 0: temp1 is the package at 50 °C, temp2 is
        // Core 0 at 50.5 °C, and temp9 is Core 7 at 54 °C.
        for (int core = 0; core <= 8; ++core) {
            const QString n = QString::number(core + 1);
            put(sys, QStringLiteral("class/hwmon/hwmon2/temp%1_label").arg(n),
                core == 0 ? QByteArray("Package id 0\n")
                          : "Core " + QByteArray::number(core - 1) + '\n');
            put(sys, QStringLiteral("class/hwmon/hwmon2/temp%1_input").arg(n),
                QByteArray::number(50000 + core * 500) + '\n');
        }
        for (int zone = 0; zone < 3; ++zone) {
            const QString dir = QStringLiteral("class/thermal/thermal_zone%1/").arg(zone);
            put(sys, dir + QStringLiteral("type"), zone == 2 ? "x86_pkg_temp\n" : "acpitz\n");
            put(sys, dir + QStringLiteral("temp"), "45000\n");
        }
        put(sys, QStringLiteral("class/drm/card0/device/gpu_busy_percent"), "12\n");
        // A connector's folder sits beside the card's, as on a real system, so a listing of
        // class/drm holds more than the card itself.
        QDir().mkpath(sys + QStringLiteral("/class/drm/card0-eDP-1"));
    }
    // The destructor's body runs before m_dir is destroyed, so the roots are reset while the files
    // still exist.
    ~FixtureTree() { leave(); }

    // The kernel readers read the fixture until leave().
    void enter() const
    {
        // The roots are shared by the whole process, so no sampler pass should be running on other
        // threads when they are switched.
        KernelFiles::setRootsForTesting(m_dir.path() + QStringLiteral("/proc"),
                                        m_dir.path() + QStringLiteral("/sys"));
    }
    void leave() const { KernelFiles::setRootsForTesting(QString(), QString()); }

private:
    QTemporaryDir m_dir;
};

// Every kernel reader of a pass, as the sampler calls them.
void readKernel()
{
    benchmark::DoNotOptimize(HardwareSensors::temperatures());
    benchmark::DoNotOptimize(HardwareSensors::gpuBusyPercent());
    // Without a wireless interface the signal is not read, so on a real machine the cost depends
    // on its hardware.
    if (const auto wifi = WirelessInterface::first()) {
        benchmark::DoNotOptimize(WirelessInterface::signalLevel(*wifi));
    }
    benchmark::DoNotOptimize(DefaultRoute::primaryInterface());
    benchmark::DoNotOptimize(MemoryPressure::level());
    benchmark::DoNotOptimize(FileSystemSpace::of(QStringLiteral("/")));
}

// Runs one pass and waits for it with the event loop asleep between events, so waiting costs
// no CPU time.
void runPass(LiveHostMetrics &sampler)
{
    // collect() has to come first: the future dereferenced below belongs to the pass it starts.
    sampler.collect();
    QFutureWatcher<void> watcher;
    QEventLoop loop;
    // Connected before setFuture, so that the finished signal cannot be missed.
    QObject::connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
    watcher.setFuture(*sampler.collection());
    // A pass that is already done needs no loop. One that ends between this check and exec() still
    // quits it, because the watcher delivers its signal through this thread's event queue.
    if (!watcher.isFinished()) {
        loop.exec();
    }
}

void ParseRecordedPsOutput(benchmark::State &state)
{
    // Loaded and converted to UTF-16 once, so the loop measures parsing alone.
    const QString text = QString::fromUtf8(fixture("ps-600.txt"));
    for (auto _ : state) {
        benchmark::DoNotOptimize(ProcessReadings::parse(text));
    }
    kelvo::bench::goal(state, "part of the ≤ 2 ms tick");
}

void KernelReadersOverFixtureTree(benchmark::State &state)
{
    const FixtureTree tree;
    // The tree's destructor restores the roots when the function returns, so the benchmarks that
    // follow see the machine's own files again.
    tree.enter();
    for (auto _ : state) {
        readKernel();
    }
    kelvo::bench::goal(state, "part of the ≤ 2 ms tick");
}

void KernelReadersOnThisMachine(benchmark::State &state)
{
    for (auto _ : state) {
        readKernel();
    }
    kelvo::bench::goal(state, "part of the ≤ 2 ms tick");
}

void PsThroughTheRunner(benchmark::State &state)
{
    for (auto _ : state) {
        QFuture<QList<ProcessBlock>> listing = ProcessReadings::read();
        // Blocks without spinning, so the wait adds next to no CPU time. What ps uses in its own
        // process is not part of this process's CPU clock either.
        listing.waitForFinished();
        benchmark::DoNotOptimize(listing.result());
    }
    kelvo::bench::goal(state, "part of the ≤ 2 ms tick");
}

// One pass as the sampler runs it every two seconds, the engine's report aside (a recorded
// stand-in document): the readers on this machine, ps through the runner, the merge and the
// hand-back to the GUI thread, plus a 600-line listing parsed and the fixture tree read.
void NativeReadingsTick(benchmark::State &state)
{
    const StatusSnapshot recorded = StatusSnapshot::fromJson(fixture("status-mo-sim.json"));
    const QString listing = QString::fromUtf8(fixture("ps-600.txt"));
    KelvoRenderGate gate;
    LiveHostMetrics::Sources sources = LiveHostMetrics::systemSources();
    // Only the status source is replaced; the others stay the system's. The lambda refers to
    // recorded, which is declared before the sampler and so outlives it.
    sources.status = [&] { return QtFuture::makeReadyFuture(recorded); };
    LiveHostMetrics sampler(&gate, sources);
    // Built but not entered yet, so the sampler's passes read the real machine.
    const FixtureTree tree;
    for (auto _ : state) {
        runPass(sampler);
        benchmark::DoNotOptimize(ProcessReadings::parse(listing));
        // Entered only after runPass has waited for its pass, and left before the next one starts,
        // so the fixture's values stay out of the sampler's readings.
        tree.enter();
        readKernel();
        tree.leave();
    }
    // Turns a run whose passes produced no snapshot into an error, as its time would say nothing
    // about a real tick.
    if (!sampler.snapshot()) {
        state.SkipWithError("the pass published nothing");
    }
    kelvo::bench::goal(state, "≤ 2 ms CPU per tick");
}

} // namespace

BENCHMARK(ParseRecordedPsOutput)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK(KernelReadersOverFixtureTree)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK(KernelReadersOnThisMachine)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK(PsThroughTheRunner)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
// Process CPU time adds up the work of all threads, which the default, the main thread's CPU time
// alone, would leave out.
BENCHMARK(NativeReadingsTick)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
