/*
 * Times how long PulseView::rows takes to turn one fixed list of a thousand processes into table
 * rows. The three benchmark arguments choose the sort column, the direction and whether a search
 * is applied, and the registration at the end runs every combination. The list is built once
 * before the loop, so only the call to rows is measured.
 */
#include "support/Goal.h"

#include "features/pulse/PulseView.h"

#include <QRandomGenerator>

namespace {

using kelvo::ProcessBlock;
using kelvo::PulseView;

// A thousand processes as ps lists them: mixed-case names with repeats, some values missing.
QList<ProcessBlock> processes()
{
    const QStringList names = {"Safari",     "kernel_task", "WindowServer",
                               "zsh",        "node",        "Google Chrome Helper (Renderer)",
                               "mdworker",   "launchd",     "bash",
                               "Code Helper"};
    // The fixed seed gives the same figures on every run, so timings stay comparable.
    QRandomGenerator random(7);
    QList<ProcessBlock> list;
    for (int i = 0; i < 1000; ++i) {
        ProcessBlock p;
        p.pid = 100 + i * 7;
        if (i % 50 != 0) {
            // Ten names and thirteen suffixes repeat together every 130 rows: rows 1 and 131 are
            // both "kernel_task1", with different pids.
            p.name = names[i % names.size()] + QString::number(i % 13);
        }
        if (i % 40 != 0) {
            p.cpu = random.bounded(4000) / 10.0;
        }
        if (i % 30 != 0) {
            p.memory_bytes = qint64(random.bounded(2000000)) * 1000;
        }
        p.command = QStringLiteral("/usr/bin/") + p.name.value_or(QStringLiteral("x"));
        list << p;
    }
    return list;
}

// The rows of one drawing: filtered by `search`, sorted by the column.
void PulseRows(benchmark::State &state)
{
    static const char *const orders[] = {"% CPU", "NAME", "MEM", "PID"};
    const QString order = QString::fromUtf8(orders[state.range(0)]);
    const bool descending = state.range(1) != 0;
    const QString search = state.range(2) != 0 ? QStringLiteral("e") : QString();
    const QList<ProcessBlock> source = processes();
    for (auto _ : state) {
        benchmark::DoNotOptimize(PulseView::rows(source, search, order, descending));
    }
    state.SetLabel(order.toStdString() + (descending ? " ↓" : " ↑") +
                   (search.isEmpty() ? "" : ", filtered") + ", goal ≤ 0.5 ms");
}

void arguments(benchmark::internal::Benchmark *b)
{
    // The order indexes the array of column titles in PulseRows without a check, so this bound
    // must match its length.
    for (int order = 0; order < 4; ++order) {
        for (int descending = 0; descending < 2; ++descending) {
            for (int filtered = 0; filtered < 2; ++filtered) {
                b->Args({order, descending, filtered});
            }
        }
    }
}

} // namespace

BENCHMARK(PulseRows)->Apply(arguments)->Unit(benchmark::kMicrosecond);
