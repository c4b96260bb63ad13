/*
 * Times StatusSnapshot::fromJson on two kinds of status document: one generated here with a chosen
 * number of processes, and one recorded in a fixture file. Each benchmark prepares its bytes
 * before the loop, so file reading and document building stay out of the figure. Both take the
 * process count as their argument and label the result with the same goal.
 */
#include "support/Goal.h"

#include "core/models/StatusSnapshot.h"

#include <QByteArray>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

namespace {

// Everything but top_processes is constant, so runs with different counts differ only in their
// process entries.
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
        // The first arg call fills both %1 markers, so the pid and the name share one number. For
        // i = 3 the entry is {"pid":1003,"name":"process-1003","cpu":3,"memory":4.5}.
        json += QStringLiteral(R"({"pid":%1,"name":"process-%1","cpu":%2,"memory":%3})")
                    .arg(1000 + i)
                    .arg(i % 100)
                    .arg(1.5 * i)
                    .toUtf8();
    }
    json += "]}";
    return json;
}

// What the stand-in engine printed on a real machine, with its processes repeated up to
// `processes` entries (0: as recorded).
QByteArray recordedDocument(int processes)
{
    QFile file(QStringLiteral(KELVO_BENCH_FIXTURES "/status-mo-sim.json"));
    if (!file.open(QIODevice::ReadOnly)) {
        qFatal("missing bench fixture status-mo-sim.json");
    }
    const QByteArray recorded = file.readAll();
    // Returned byte for byte, so the recorded whitespace is decoded too; the path below rewrites
    // the document in compact form.
    if (processes == 0) {
        return recorded;
    }
    QJsonObject document = QJsonDocument::fromJson(recorded).object();
    const QJsonArray seen = document.value(QStringLiteral("top_processes")).toArray();
    QJsonArray grown;
    // The emptiness test keeps the modulo below from dividing by zero; a recording without
    // processes yields an empty list. With 3 recorded processes, i = 4 copies the one at index 1
    // and gives it pid 2004.
    for (int i = 0; i < processes && !seen.isEmpty(); ++i) {
        QJsonObject process = seen.at(i % seen.size()).toObject();
        process.insert(QStringLiteral("pid"), 2000 + i);
        grown.append(process);
    }
    document.insert(QStringLiteral("top_processes"), grown);
    return QJsonDocument(document).toJson(QJsonDocument::Compact);
}

void StatusSnapshotDecodeRecorded(benchmark::State &state)
{
    const QByteArray json = recordedDocument(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(kelvo::StatusSnapshot::fromJson(json));
    kelvo::bench::goal(state, "≤ 0.5 ms");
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
// 0: the recorded document as it stands; 50: its processes repeated to fifty.
BENCHMARK(StatusSnapshotDecodeRecorded)->Arg(0)->Arg(50)->Unit(benchmark::kMillisecond);
