/*
 * Checks the status report as data and the readings derived from it. JSON text goes through
 * StatusSnapshot::fromJson into optional blocks and back through encode; temperature, startupDisk
 * and networkInterface then each pick one entry from those blocks, or none. The tables give inputs
 * that set the rules of choice against each other, and a nullptr text in a row means that nothing
 * should be picked.
 */
#include "core/models/StatusSnapshot.h"
#include "core/models/JsonReader.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace kelvo;

namespace {

// The fractions are multiples of 1/8, which a double holds exactly, so the round trip can be
// compared with plain equality.
const QByteArray kFullReport = R"({
  "primaryInterface": "en0",
  "hardware": {"model": "MacBook Air", "cpu_model": "Apple M2", "os_version": "14.5"},
  "collected_at": "2026-12-19T03:02:18Z", "host": "studio", "uptime": "3d 4h",
  "health_score": 87, "health_score_msg": "Good",
  "cpu": {"usage": 12.5, "load1": 1.25, "load5": 0.75, "load15": 0.5, "core_count": 8},
  "gpu": [{"core_count": 10, "name": "Apple M2", "usage": 3.5}],
  "memory": {"swap_used": 1048576, "used": 8589934592, "total": 17179869184,
             "used_percent": 50.5, "available": 8589934592, "pressure": "Normal"},
  "disks": [{"mount": "/", "used": 250000000000, "total": 494384795648,
             "used_percent": 50.5, "purgeable": 1000000}],
  "disk_io": {"read_rate": 1.5, "write_rate": 0.25},
  "network": [{"name": "en0", "rx_rate_mbs": 0.5, "tx_rate_mbs": 0.125, "ip": "192.168.1.2"}],
  "batteries": [{"percent": 80, "status": "charging", "health": "Good", "cycle_count": 120,
                 "capacity": 97}],
  "thermal": {"cpu_temp": 45.5, "gpu_temp": 40.5, "battery_temp": 30.5, "fan_speed": 1200.5,
              "battery_power": 5.5, "adapter_power": 30.5, "system_power": 12.5},
  "top_processes": [{"pid": 501, "ppid": 1, "name": "WindowServer",
                     "command": "/System/WindowServer", "cpu": 9.5, "memory": 1.5,
                     "memory_bytes": 9007199254740993}]
})";

TEST(StatusSnapshotTest, FullReportRoundTrips)
{
    const StatusSnapshot s = StatusSnapshot::fromJson(kFullReport);
    EXPECT_EQ(s.health_score, 87);
    EXPECT_EQ(s.memory->total, Q_INT64_C(17179869184));
    EXPECT_EQ(s.top_processes->at(0).id(), 501);
    // This is 2^53 + 1, the first positive whole number a double cannot hold. Read through a
    // double it would come back as 9007199254740992.
    EXPECT_EQ(s.top_processes->at(0).memory_bytes, Q_INT64_C(9007199254740993));
    EXPECT_EQ(s.hardware->cpu_model, QStringLiteral("Apple M2"));
    // Key order does not matter in this comparison, but a key that decoding or encoding drops
    // makes it fail. A field added to the report text therefore has to be handled on both ways.
    EXPECT_EQ(s.encode(), QJsonDocument::fromJson(kFullReport).object());
}

TEST(StatusSnapshotTest, EmptyAndAbsentFields)
{
    const StatusSnapshot empty = StatusSnapshot::fromJson("{}");
    EXPECT_FALSE(empty.cpu || empty.gpu || empty.memory || empty.disks || empty.network ||
                 empty.thermal || empty.top_processes || empty.host || empty.health_score);
    EXPECT_TRUE(empty.encode().isEmpty());

    // An empty list is not a missing one: gpu holds a value without entries and is written back as
    // an empty array.
    const StatusSnapshot emptyGpu = StatusSnapshot::fromJson(R"({"gpu": []})");
    ASSERT_TRUE(emptyGpu.gpu.has_value());
    EXPECT_TRUE(emptyGpu.gpu->isEmpty());
    EXPECT_EQ(emptyGpu.encode(), (QJsonObject{{QStringLiteral("gpu"), QJsonArray()}}));

    const StatusSnapshot onlyPid = StatusSnapshot::fromJson(R"({"top_processes": [{"pid": 7}]})");
    // The reference points into onlyPid, so the snapshot has to be a named variable that outlives
    // it.
    const ProcessBlock &p = onlyPid.top_processes->at(0);
    EXPECT_EQ(p.pid, 7);
    EXPECT_FALSE(p.ppid || p.name || p.command || p.cpu || p.memory || p.memory_bytes);
    // The pid is always written, the absent rest never.
    EXPECT_EQ(p.encode(), (QJsonObject{{QStringLiteral("pid"), 7}}));
}

// --- derived readings ---

StatusSnapshot withThermal(std::optional<double> gpu, std::optional<double> cpu,
                           std::optional<double> battery)
{
    StatusSnapshot s;
    // The block is created even when all three values are empty, so the last table row tests a
    // thermal block without readings, while the check after the loop tests a snapshot without the
    // block.
    s.thermal = ThermalBlock{};
    s.thermal->gpu_temp = gpu;
    s.thermal->cpu_temp = cpu;
    s.thermal->battery_temp = battery;
    return s;
}

TEST(DerivedReadingsTest, Temperature)
{
    // The sensors are tried in the order GPU, CPU, battery, and the first plausible value wins.
    // The rows reject 0, -3, 150 and 200 but accept 149.9. For example, 0.0, 45.0 and 31.0 skip
    // the GPU and give the CPU with 45, though the battery is plausible too.
    struct Case
    {
        std::optional<double> gpu, cpu, battery;
        const char *sensor; // nullptr: no reading
        double degrees;
    } cases[] = {
        {50.0, 45.0, 31.0, "GPU", 50.0},
        {0.0, 45.0, 31.0, "CPU", 45.0},
        {150.0, 45.0, 31.0, "CPU", 45.0},
        {std::nullopt, 45.0, 31.0, "CPU", 45.0},
        {std::nullopt, -3.0, 31.0, "Battery", 31.0},
        {149.9, std::nullopt, std::nullopt, "GPU", 149.9},
        {0.0, 150.0, 200.0, nullptr, 0},
        {std::nullopt, std::nullopt, std::nullopt, nullptr, 0},
    };
    for (const Case &c : cases) {
        const auto reading = withThermal(c.gpu, c.cpu, c.battery).temperature();
        // Rows without a sensor end here, because an empty reading must not be dereferenced below.
        if (!c.sensor) {
            EXPECT_FALSE(reading.has_value());
            continue;
        }
        ASSERT_TRUE(reading.has_value());
        EXPECT_EQ(reading->sensor, QString::fromUtf8(c.sensor));
        EXPECT_DOUBLE_EQ(reading->degrees, c.degrees);
    }
    EXPECT_FALSE(StatusSnapshot().temperature());
}

TEST(DerivedReadingsTest, StartupDisk)
{
    EXPECT_FALSE(StatusSnapshot().startupDisk());
    // The wanted disk is neither first nor unique: the backup volume is passed over by its mount,
    // and of the two entries mounted at "/" the earlier one, with used 2, is taken.
    const StatusSnapshot s = StatusSnapshot::fromJson(R"({"disks": [
        {"mount": "/Volumes/Backup", "used": 1}, {"mount": "/", "used": 2},
        {"mount": "/", "used": 3}]})");
    ASSERT_TRUE(s.startupDisk());
    EXPECT_EQ(s.startupDisk()->used, 2);
    // There is no fallback to another disk, and an entry without a mount is passed over without an
    // error.
    EXPECT_FALSE(StatusSnapshot::fromJson(R"({"disks": [{"mount": "/home"}, {}]})").startupDisk());
}

TEST(DerivedReadingsTest, NetworkInterface)
{
    // An interface is a candidate only with both rates present, and traffic is their sum. In the
    // first "en2" row en0 drops out for its missing send rate despite receiving 9, and en2 with 2
    // + 1 = 3 beats en1 with 1 + 1 = 2. In the tie row both sums are 3.
    struct Case
    {
        const char *document;
        const char *chosen; // nullptr: none
    } cases[] = {
        {R"({})", nullptr},
        {R"({"network": []})", nullptr},
        {R"({"network": [{"name": "en0", "rx_rate_mbs": 5}]})", nullptr},
        // the primary is passed over without a send rate; the busiest complete one wins
        {R"({"primaryInterface": "en0", "network": [
            {"name": "en0", "rx_rate_mbs": 9},
            {"name": "en1", "rx_rate_mbs": 1, "tx_rate_mbs": 1},
            {"name": "en2", "rx_rate_mbs": 2, "tx_rate_mbs": 1}]})",
         "en2"},
        // the primary wins over a busier one
        {R"({"primaryInterface": "en1", "network": [
            {"name": "en0", "rx_rate_mbs": 9, "tx_rate_mbs": 9},
            {"name": "en1", "rx_rate_mbs": 0, "tx_rate_mbs": 0}]})",
         "en1"},
        // equal traffic: the earlier one
        {R"({"network": [{"name": "a", "rx_rate_mbs": 1, "tx_rate_mbs": 2},
                         {"name": "b", "rx_rate_mbs": 2, "tx_rate_mbs": 1}]})",
         "a"},
        // an unknown primary falls back to the busiest; nameless candidates still count
        {R"({"primaryInterface": "utun3", "network": [{"rx_rate_mbs": 1, "tx_rate_mbs": 0},
                         {"name": "b", "rx_rate_mbs": 0.5, "tx_rate_mbs": 0}]})",
         ""},
    };
    for (const Case &c : cases) {
        const auto chosen = StatusSnapshot::fromJson(c.document).networkInterface();
        if (!c.chosen) {
            EXPECT_FALSE(chosen.has_value()) << c.document;
            continue;
        }
        ASSERT_TRUE(chosen.has_value()) << c.document;
        // The chosen interface may have no name, so value_or gives the comparison a text in that
        // case too. In the last row the nameless one wins with 1 + 0 against 0.5 + 0.
        EXPECT_EQ(chosen->name.value_or(QString()), QString::fromUtf8(c.chosen)) << c.document;
    }
}

} // namespace
