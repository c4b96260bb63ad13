/*
 * Answers which temperature, disk and network interface stand for the whole machine, and decodes a
 * snapshot from JSON bytes. Each selection works on an optional block and returns nothing when the
 * block is absent or no entry qualifies.
 */
#include "core/models/StatusSnapshot.h"

#include "core/models/JsonReader.h"

#include <array>

namespace kelvo {

std::optional<StatusSnapshot::Temperature> StatusSnapshot::temperature() const
{
    if (!thermal) {
        return std::nullopt;
    }
    // The order is the priority: the loop stops at the first reading strictly between 0 and 150. A
    // GPU at 0 and a CPU at 62 give the CPU's 62.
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
    // Holds pointers into the network list to avoid copying blocks; the chosen one is copied on
    // return, so no pointer outlives this call.
    QList<const NetworkBlock *> candidates;
    for (const NetworkBlock &block : *network) {
        if (block.rx_rate_mbs && block.tx_rate_mbs) {
            candidates.append(&block);
        }
    }
    // A primary interface that lacks a rate is not among the candidates, so the search falls
    // through to the busiest one.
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
        // The strict comparison keeps the earlier interface on a tie. Totals of 1.5, 3.0 and 3.0
        // pick the second, and a sole idle interface is still chosen.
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

} // namespace kelvo
