#pragma once

#include "core/models/BatteryBlock.h"
#include "core/models/CPUBlock.h"
#include "core/models/DiskBlock.h"
#include "core/models/DiskIOBlock.h"
#include "core/models/GPUBlock.h"
#include "core/models/HostHardware.h"
#include "core/models/JsonReader.h"
#include "core/models/JsonWriter.h"
#include "core/models/MemoryBlock.h"
#include "core/models/NetworkBlock.h"
#include "core/models/ProcessBlock.h"
#include "core/models/ThermalBlock.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace kelvo {

// The machine right now, as the engine's "status --json" reports it; the live sampler patches
// some fields with native readings. Every field is optional.
struct StatusSnapshot
{
    std::optional<QString> primaryInterface; // set by the sampler, not the engine
    std::optional<HostHardware> hardware;
    std::optional<QString> collected_at;
    std::optional<QString> host;
    std::optional<QString> uptime;
    std::optional<qint64> health_score;
    std::optional<QString> health_score_msg;
    std::optional<CPUBlock> cpu;
    std::optional<QList<GPUBlock>> gpu; // the first one is graphed
    std::optional<MemoryBlock> memory;
    std::optional<QList<DiskBlock>> disks;
    std::optional<DiskIOBlock> disk_io;
    std::optional<QList<NetworkBlock>> network;
    std::optional<QList<BatteryBlock>> batteries; // the first one is graphed
    std::optional<ThermalBlock> thermal;
    std::optional<QList<ProcessBlock>> top_processes;

    struct Temperature
    {
        QString sensor; // "GPU", "CPU" or "Battery"
        double degrees = 0;
    };

    // The first plausible reading of GPU, CPU and battery, in that order.
    std::optional<Temperature> temperature() const;
    // The first disk mounted at "/".
    std::optional<DiskBlock> startupDisk() const;
    // The primary interface when it has both rates, else the busiest interface that has both.
    std::optional<NetworkBlock> networkInterface() const;

    // Throws JsonError when the text is not one document of this shape.
    static StatusSnapshot fromJson(const QByteArray &bytes);
    // Each field's JSON key, in the engine's order: decoding and encoding both follow it.
    template <typename Self, typename Visit> static void fields(Self &self, Visit &&visit)
    {
        visit(QStringLiteral("primaryInterface"), self.primaryInterface);
        visit(QStringLiteral("hardware"), self.hardware);
        visit(QStringLiteral("collected_at"), self.collected_at);
        visit(QStringLiteral("host"), self.host);
        visit(QStringLiteral("uptime"), self.uptime);
        visit(QStringLiteral("health_score"), self.health_score);
        visit(QStringLiteral("health_score_msg"), self.health_score_msg);
        visit(QStringLiteral("cpu"), self.cpu);
        visit(QStringLiteral("gpu"), self.gpu);
        visit(QStringLiteral("memory"), self.memory);
        visit(QStringLiteral("disks"), self.disks);
        visit(QStringLiteral("disk_io"), self.disk_io);
        visit(QStringLiteral("network"), self.network);
        visit(QStringLiteral("batteries"), self.batteries);
        visit(QStringLiteral("thermal"), self.thermal);
        visit(QStringLiteral("top_processes"), self.top_processes);
    }
    static StatusSnapshot decode(const JsonReader &json)
    {
        return json.decodeFields<StatusSnapshot>();
    }
    QJsonObject encode() const { return JsonWriter::encodeFields(*this); }
};

} // namespace kelvo
