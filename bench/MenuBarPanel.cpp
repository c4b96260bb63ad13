/*
 * Times the menu bar panel's refresh followed by its painting into an image. Fixture services are
 * filled with a series of varying machine readings before the view is built, so its graphs have a
 * history to draw. The view borrows the services by pointer, which is why the shell and releases
 * objects are declared ahead of it. The loop then repeats refresh and render on unchanged data.
 */
#include "support/Goal.h"

#include "app/ShellFixtures.h"
#include "app/menubar/MenuBarView.h"
#include "core/services/KelvoReleases.h"
#include "core/services/ScreenKeepAlive.h"
#include "support/FakeMetricsSources.h"

#include <QImage>
#include <QPainter>

#include <cmath>

namespace {

using namespace kelvo;

// A machine with every reading the panel shows; the readings move from pass to pass.
StatusSnapshot reading(int i)
{
    StatusSnapshot s;
    s.hardware = HostHardware{QStringLiteral("MacBook Pro"), QStringLiteral("Apple M3"),
                              QStringLiteral("macOS 14.5")};
    s.uptime = QStringLiteral("3d 4h");
    s.health_score = 80 + i % 9;
    s.health_score_msg = QStringLiteral("Good");
    // CPU usage swings between 5 and 55 percent along a sine, so the graph has a curve rather than
    // a flat line.
    s.cpu = CPUBlock{30 + 25 * std::sin(i / 3.0), 2.3, 2.0, 1.8, 10};
    GPUBlock gpu;
    gpu.usage = i % 4 * 10.0;
    s.gpu = QList<GPUBlock>{gpu};
    MemoryBlock memory;
    memory.used = 9LL << 30;
    memory.total = 16LL << 30;
    memory.used_percent = 56;
    memory.pressure = QStringLiteral("Normal");
    s.memory = memory;
    DiskBlock disk;
    disk.mount = QStringLiteral("/");
    disk.used = 320'000'000'000;
    disk.total = 994'000'000'000;
    disk.used_percent = 32;
    s.disks = QList<DiskBlock>{disk};
    NetworkBlock en0;
    en0.name = QStringLiteral("en0");
    // Cycles through seven steps from 0.2 to 2.0; at i = 6 it is 0.2 + 6 * 0.3.
    en0.rx_rate_mbs = 0.2 + i % 7 * 0.3;
    en0.tx_rate_mbs = 0.1;
    s.network = QList<NetworkBlock>{en0};
    BatteryBlock battery;
    battery.percent = 50 + i % 50;
    battery.status = QStringLiteral("Discharging");
    battery.capacity = 91;
    battery.cycle_count = 140;
    s.batteries = QList<BatteryBlock>{battery};
    ThermalBlock thermal;
    thermal.cpu_temp = 50 + i % 10;
    thermal.gpu_temp = 48 + i % 12;
    thermal.system_power = 14.2;
    s.thermal = thermal;
    return s;
}

// One refresh of every section from a full snapshot and 151 samples, and the paint of the
// whole panel at 360 × 844 into an image, at one and two device pixels per point.
void PanelRefreshAndPaint(benchmark::State &state)
{
    test::ShellState shell;
    KelvoReleases releases;
    MenuBarView::Services services;
    services.state = shell.state.get();
    services.gate = &shell.gate;
    services.releases = &releases;
    services.metrics = shell.metrics.get();
    services.log = &shell.state->operationLog();
    services.awake = &ScreenKeepAlive::observer();
    services.showMainWindow = [] {};
    // Fixed to Nominal, so the host's own thermal state does not enter the picture.
    services.thermalState = [] { return ThermalState::Nominal; };
    services.now = [&] { return shell.readings.now; };
    for (int i = 0; i < 160; ++i) {
        // The reading must be in place before passOnce, which takes the sample; the clock advances
        // first so successive samples get different times.
        shell.readings.status = reading(i);
        shell.readings.advance(2);
        test::passOnce(*shell.metrics);
    }
    MenuBarView view(services, [] {});
    view.setFixedSize(360, 844);
    view.show();
    const int dpr = int(state.range(0));
    QImage image(QSize(360, 844) * dpr, QImage::Format_ARGB32_Premultiplied);
    // At a ratio of 2 the image is 720 × 1688 pixels while painting still uses 360 × 844 points,
    // so the same layout covers it fully.
    image.setDevicePixelRatio(dpr);
    for (auto _ : state) {
        view.refresh();
        QPainter p(&image);
        view.render(&p);
        // Ending the painter inside the loop completes the drawing on the image before the
        // iteration is counted.
        p.end();
        benchmark::ClobberMemory();
    }
    state.counters["samples"] = double(shell.metrics->samples().size());
    // The last frame, to hold against one of another build.
    const QString grabs = qEnvironmentVariable("KELVO_BENCH_GRABS");
    // Runs after the timed loop, so encoding the PNG costs the measurement nothing. The scale in
    // the name keeps the two variants from overwriting each other.
    if (!grabs.isEmpty())
        image.save(grabs + QStringLiteral("/panel-%1x.png").arg(dpr));
    bench::goal(state, "≤ 3 ms");
}

} // namespace

BENCHMARK(PanelRefreshAndPaint)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
