/*
 * Times a complete folder scan through DiskViewModel with a generated document in place of the
 * engine. The analyze service decodes the JSON anew on each call and returns an already finished
 * future, so decoding is part of the measured time. One untimed scan comes first, then the loop
 * repeats it against the same growth store.
 */
#include "support/Goal.h"

#include "core/models/AnalyzePayload.h"
#include "core/services/AnalyzeGrowthStore.h"
#include "features/disk/DiskViewModel.h"

#include <QCoreApplication>
#include <QPromise>

namespace {

QByteArray analysisDocument(int entries)
{
    QByteArray json = R"({"scan_status":"complete","path":"/Users/me","entries":[)";
    quint32 seed = 7;
    for (int i = 0; i < entries; ++i) {
        // A fixed seed and 32-bit wraparound give the same sizes in each run: item 0 gets
        // 1025555898 bytes and, as 0 % 3 is 0, is a folder.
        seed = seed * 1664525u + 1013904223u;
        if (i) {
            json += ',';
        }
        json += QStringLiteral(R"({"name":"item %1","path":"/Users/me/item %1","size":%2,)"
                               R"("is_dir":%3})")
                    .arg(i)
                    .arg(seed % 3'000'000'000u)
                    .arg(i % 3 == 0 ? "true" : "false")
                    .toUtf8();
    }
    return json + "]}";
}

QFuture<kelvo::AnalyzePayload> ready(const kelvo::AnalyzePayload &payload)
{
    QPromise<kelvo::AnalyzePayload> promise;
    promise.start();
    promise.addResult(payload);
    promise.finish();
    return promise.future();
}

// Decoding the engine's answer for a folder of 100,000 items, then the model's filtering,
// sort and comparison with the previous analysis of the same folder.
void DiskAnalysisOf100kEntries(benchmark::State &state)
{
    const QByteArray json = analysisDocument(100'000);
    kelvo::AnalyzeGrowthStore growth;
    QByteArray current;
    kelvo::DiskViewModel::Services services;
    // Captures current by reference, so the document assigned later, before the first scan, is the
    // one decoded.
    services.analyze = [&current](const std::optional<QString> &) {
        return ready(kelvo::AnalyzePayload::fromJson(current));
    };
    services.diskSpace = [](const QString &) { return kelvo::FileSystemSpace{1, 0}; };
    services.growth = &growth;
    const auto model = kelvo::DiskViewModel::create({}, services);
    const auto scanned = [&] {
        const QFuture<void> done = model->scan(QStringLiteral("/Users/me"));
        // Events are processed while waiting, so work queued to this thread can run and let the
        // scan finish.
        while (!done.isFinished()) {
            QCoreApplication::processEvents();
        }
    };
    current = json;
    scanned(); // the previous analysis to compare with
    for (auto _ : state) {
        scanned();
    }
    kelvo::bench::goal(state, "≤ 100 ms");
}

} // namespace

BENCHMARK(DiskAnalysisOf100kEntries)->Unit(benchmark::kMillisecond)->UseRealTime();
