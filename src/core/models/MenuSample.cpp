/*
 * Reduces one status snapshot to the numbers the graphs plot. A series is filled only when its
 * source is present, so an empty slot means no reading and stays distinct from zero. Disk, network
 * and temperature come through the snapshot's own selection methods, the rest straight from its
 * blocks.
 */
#include "core/models/MenuSample.h"

namespace kelvo {
namespace {

constexpr double kBytesPerMegabyte = 1048576.0;

} // namespace

MenuSample::MenuSample(const StatusSnapshot &snapshot, const QDateTime &date) : date(date)
{
    if (snapshot.cpu) {
        values[CPU] = snapshot.cpu->usage;
    }
    if (snapshot.gpu && !snapshot.gpu->isEmpty()) {
        values[GPU] = snapshot.gpu->first().usage;
    }
    if (snapshot.memory) {
        values[Memory] = snapshot.memory->used_percent;
    }
    if (const auto disk = snapshot.startupDisk(); disk && disk->used_percent) {
        values[FreeDisk] = 100.0 - *disk->used_percent;
    }
    if (const auto net = snapshot.networkInterface()) {
        // -1 stands in for a missing rate, so a missing or negative rate on either side leaves the
        // series empty. Rates of 0.5 and 0.25 give 0.75 * 1048576 = 786432 bytes per second.
        const double rx = net->rx_rate_mbs.value_or(-1);
        const double tx = net->tx_rate_mbs.value_or(-1);
        if (rx >= 0 && tx >= 0) {
            values[Network] = (rx + tx) * kBytesPerMegabyte;
        }
    }
    // One reading for both, so the series and its sensor always belong together.
    if (const auto temperature = snapshot.temperature()) {
        values[Temperature] = temperature->degrees;
        sensor = temperature->sensor;
    }
    if (snapshot.health_score) {
        values[Health] = static_cast<double>(*snapshot.health_score);
    }
    if (snapshot.batteries && !snapshot.batteries->isEmpty() &&
        snapshot.batteries->first().percent) {
        values[Battery] = static_cast<double>(*snapshot.batteries->first().percent);
    }
}

} // namespace kelvo
