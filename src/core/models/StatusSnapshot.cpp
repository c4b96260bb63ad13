#include "core/models/StatusSnapshot.h"

#include "core/models/JsonReader.h"
#include "core/models/JsonWriter.h"

#include <array>

namespace kelvo {

std::optional<StatusSnapshot::Temperature> StatusSnapshot::temperature() const
{
    if (!thermal) {
        return std::nullopt;
    }
    const std::array<std::pair<QString, std::optional<double>>, 3> candidates{{
        {QStringLiteral("GPU"), thermal->gpu_temp},
        {QStringLiteral("CPU"), thermal->cpu_temp},
        {QStringLiteral("Battery"), thermal->battery_temp},
    }};
    for (const auto &[sensor, degrees] : candidates) {
        // Sensors report 0 or absurd values when they have no reading.
        if (degrees && *degrees > 0 && *degrees < 150) {
            return Temperature{sensor, *degrees};
        }
    }
    return std::nullopt;
}

std::optional<DiskBlock> StatusSnapshot::startupDisk() const
{
    if (!disks) {
        return std::nullopt;
    }
    for (const DiskBlock &disk : *disks) {
        if (disk.mount == QStringLiteral("/")) {
            return disk;
        }
    }
    return std::nullopt;
}

std::optional<NetworkBlock> StatusSnapshot::networkInterface() const
{
    if (!network) {
        return std::nullopt;
    }
    QList<const NetworkBlock *> candidates;
    for (const NetworkBlock &block : *network) {
        if (block.rx_rate_mbs && block.tx_rate_mbs) {
            candidates.append(&block);
        }
    }
    if (primaryInterface) {
        for (const NetworkBlock *block : candidates) {
            if (block->name == primaryInterface) {
                return *block;
            }
        }
    }
    const NetworkBlock *busiest = nullptr;
    for (const NetworkBlock *block : candidates) {
        const double traffic = *block->rx_rate_mbs + *block->tx_rate_mbs;
        if (!busiest || traffic > *busiest->rx_rate_mbs + *busiest->tx_rate_mbs) {
            busiest = block;
        }
    }
    return busiest ? std::optional<NetworkBlock>(*busiest) : std::nullopt;
}

StatusSnapshot StatusSnapshot::fromJson(const QByteArray &bytes)
{
    return JsonReader::decodeDocument<StatusSnapshot>(bytes);
}

StatusSnapshot StatusSnapshot::decode(const JsonReader &json)
{
    StatusSnapshot s;
    s.primaryInterface = json.text(QStringLiteral("primaryInterface"));
    s.hardware = json.object<HostHardware>(QStringLiteral("hardware"));
    s.collected_at = json.text(QStringLiteral("collected_at"));
    s.host = json.text(QStringLiteral("host"));
    s.uptime = json.text(QStringLiteral("uptime"));
    s.health_score = json.integer(QStringLiteral("health_score"));
    s.health_score_msg = json.text(QStringLiteral("health_score_msg"));
    s.cpu = json.object<CPUBlock>(QStringLiteral("cpu"));
    s.gpu = json.array<GPUBlock>(QStringLiteral("gpu"));
    s.memory = json.object<MemoryBlock>(QStringLiteral("memory"));
    s.disks = json.array<DiskBlock>(QStringLiteral("disks"));
    s.disk_io = json.object<DiskIOBlock>(QStringLiteral("disk_io"));
    s.network = json.array<NetworkBlock>(QStringLiteral("network"));
    s.batteries = json.array<BatteryBlock>(QStringLiteral("batteries"));
    s.thermal = json.object<ThermalBlock>(QStringLiteral("thermal"));
    s.top_processes = json.array<ProcessBlock>(QStringLiteral("top_processes"));
    return s;
}

QJsonObject StatusSnapshot::encode() const
{
    return JsonWriter()
        .put(QStringLiteral("primaryInterface"), primaryInterface)
        .put(QStringLiteral("hardware"), hardware)
        .put(QStringLiteral("collected_at"), collected_at)
        .put(QStringLiteral("host"), host)
        .put(QStringLiteral("uptime"), uptime)
        .put(QStringLiteral("health_score"), health_score)
        .put(QStringLiteral("health_score_msg"), health_score_msg)
        .put(QStringLiteral("cpu"), cpu)
        .put(QStringLiteral("gpu"), gpu)
        .put(QStringLiteral("memory"), memory)
        .put(QStringLiteral("disks"), disks)
        .put(QStringLiteral("disk_io"), disk_io)
        .put(QStringLiteral("network"), network)
        .put(QStringLiteral("batteries"), batteries)
        .put(QStringLiteral("thermal"), thermal)
        .put(QStringLiteral("top_processes"), top_processes)
        .object();
}

} // namespace kelvo
