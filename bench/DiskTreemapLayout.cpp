/*
 * Times DiskTreemap::layout for 100,000 entries in a 900 × 620 area. The entries are generated and
 * sorted once before the loop, so only the layout is measured.
 */
#include "support/Goal.h"

#include "features/disk/DiskTreemap.h"

#include <algorithm>
#include <cmath>

namespace {

// 100,000 items with a long tail: a few huge ones, many small, sorted largest first.
QList<kelvo::AnalyzeEntry> longTail(int count)
{
    QList<kelvo::AnalyzeEntry> entries;
    entries.reserve(count);
    quint32 seed = 99;
    for (int i = 0; i < count; ++i) {
        seed = seed * 1664525u + 1013904223u;
        kelvo::AnalyzeEntry entry;
        entry.path = QStringLiteral("/Users/me/item-%1").arg(i);
        entry.name = entry.path.section(QLatin1Char('/'), -1);
        // Pareto-like: size ∝ 1 / u², u uniform in (0, 1].
        const double u = (seed % 1'000'000 + 1) / 1'000'000.0;
        // u = 1 gives 4096 bytes and u = 0.001 about 4.1 GB; the cap of 4e12 takes effect below u
        // ≈ 0.000032, where a single item would otherwise dwarf the rest.
        entry.size = qint64(std::min(4e12, 4096.0 / (u * u)));
        entries.append(entry);
    }
    // Entries of equal size, such as several at the cap, keep their generated order.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const auto &a, const auto &b) { return a.size > b.size; });
    return entries;
}

void TreemapLayout100k(benchmark::State &state)
{
    const QList<kelvo::AnalyzeEntry> entries = longTail(100'000);
    const QRectF area(0, 0, 900, 620);
    for (auto _ : state) {
        benchmark::DoNotOptimize(kelvo::DiskTreemap::layout(entries, area));
    }
    kelvo::bench::goal(state, "≤ 20 ms");
}

} // namespace

BENCHMARK(TreemapLayout100k)->Unit(benchmark::kMillisecond);
