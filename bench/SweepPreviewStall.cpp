/*
 * Measures how long the GUI thread goes without serving a timer while SweepViewModel::scan builds
 * a preview. The simulated engine is given an amount of list padding, a 1 ms timer notes the gap
 * between its ticks, and the longest gap is reported as the iteration's time in place of the
 * elapsed time.
 */
#include "support/Goal.h"

#include "features/sweep/SweepViewModel.h"
#include "support/AsyncWait.h"
#include "support/MoSim.h"

#include <QDir>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QTimer>

#include <algorithm>
#include <chrono>

namespace {

// The longest wait of a 1 ms GUI timer while a preview reads a clean list of `entries` made-up
// paths written by the stand-in engine.
void SweepPreviewGuiStall(benchmark::State &state)
{
    const kelvo::test::MoSim sim = kelvo::test::MoSim::install(QDir::homePath());
    sim.setScenario(QJsonObject{{"clean", QJsonObject{{"writeCleanList", true},
                                                      {"cleanListPadding", int(state.range(0))}}}});
    const auto model = kelvo::SweepViewModel::create(
        [](const kelvo::SweepViewModel::Confirmation &) { return false; });
    for (auto _ : state) {
        QElapsedTimer clock;
        // Zero stands for the clock's start, so the first gap counts from there: ticks at 2, 5 and
        // 21 ms give a longest gap of 16 ms.
        qint64 last = 0;
        qint64 longest = 0;
        QTimer timer;
        timer.setInterval(1);
        QObject::connect(&timer, &QTimer::timeout, [&] {
            longest = std::max(longest, clock.nsecsElapsed() - last);
            last = clock.nsecsElapsed();
        });
        clock.start();
        timer.start();
        // A padded run needs at least 1000 items, so a preview that read little of the list ends
        // as an error and not as a fast result.
        if (!kelvo::test::waitForFuture(model->scan(), 120000) || !model->plan() ||
            model->plan()->items.size() < (state.range(0) ? 1000 : 0)) {
            state.SkipWithError("the preview did not read the clean list");
            return;
        }
        state.SetIterationTime(double(longest) / 1e9);
    }
    kelvo::bench::goal(state, "longest GUI wait ≤ 16 ms");
}

} // namespace

BENCHMARK(SweepPreviewGuiStall)
    ->Arg(0)
    ->Arg(500000)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
