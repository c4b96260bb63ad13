#include "support/Goal.h"

#include "core/models/StatusSnapshot.h"

#include <QByteArray>
#include <QString>

namespace {

QByteArray statusDocument(int processes)
{
    QByteArray json =
        R"({"hardware":{"model":"MacBook Pro","cpu_model":"Apple M2 Pro","os_version":"14.6.1"},)"
        R"("host":"kelvo-mac","uptime":"3d 4h","health_score":92,"health_score_msg":"Healthy",)"
        R"("cpu":{"usage":12.5,"load1":1.2,"load5":1.1,"load15":0.9,"core_count":10},)"
        R"("memory":{"total":34359738368,"used":17179869184,"used_percent":50.0},)"
        R"("disks":[{"mount":"/","total":494384795648,"used":247192397824,"used_percent":50.0}],)"
        R"("network":[{"name":"en0","rx_rate_mbs":1.5,"tx_rate_mbs":0.5}],)"
        R"("top_processes":[)";
    for (int i = 0; i < processes; ++i) {
        if (i)
            json += ',';
        json += QStringLiteral(R"({"pid":%1,"name":"process-%1","cpu":%2,"memory":%3})")
                    .arg(1000 + i)
                    .arg(i % 100)
                    .arg(1.5 * i)
                    .toUtf8();
    }
    json += "]}";
    return json;
}

void StatusSnapshotDecode(benchmark::State &state)
{
    const QByteArray json = statusDocument(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(kelvo::StatusSnapshot::fromJson(json));
    kelvo::bench::goal(state, "≤ 0.5 ms");
}

} // namespace

BENCHMARK(StatusSnapshotDecode)->Arg(5)->Arg(50)->Unit(benchmark::kMillisecond);
