/*
 * Checks how a status snapshot is reduced to one menu sample: a date, eight optional values and
 * the name of the temperature sensor used. A fully filled snapshot gives the expected value for
 * each series. The gap table then spoils one input at a time in a fresh copy and expects that
 * series to be empty, not zero. The last test follows the sensor choice as readings change.
 */
#include "core/models/MenuSample.h"

#include <gtest/gtest.h>

namespace kelvo {
namespace {

// Takes optional rates so that a missing rate can be told from a rate of zero.
NetworkBlock net(const char *name, std::optional<double> rx, std::optional<double> tx)
{
    NetworkBlock block;
    block.name = QString::fromLatin1(name);
    block.rx_rate_mbs = rx;
    block.tx_rate_mbs = tx;
    return block;
}

StatusSnapshot full()
{
    StatusSnapshot s;
    s.cpu = CPUBlock{};
    s.cpu->usage = 12.5;
    // The second GPU reads 99 so that a test expecting 33 proves the first one is used, not the
    // highest or an average.
    s.gpu = QList<GPUBlock>{GPUBlock{}, GPUBlock{}};
    (*s.gpu)[0].usage = 33;
    (*s.gpu)[1].usage = 99;
    s.memory = MemoryBlock{};
    s.memory->used_percent = 61;
    DiskBlock data;
    data.mount = QStringLiteral("/data");
    data.used_percent = 10;
    DiskBlock root;
    root.mount = QStringLiteral("/");
    root.used_percent = 70;
    // Root is placed last on purpose for the tests: it has to be found by its mount point, and
    // removeLast drops exactly this disk.
    s.disks = QList<DiskBlock>{data, root};
    s.network = QList<NetworkBlock>{net("eth0", 1.0, 0.5)};
    s.thermal = ThermalBlock{};
    s.thermal->cpu_temp = 48;
    s.health_score = 91;
    s.batteries = QList<BatteryBlock>{BatteryBlock{}};
    s.batteries->first().percent = 80;
    return s;
}

TEST(MenuSample, EightSeriesFromThePatchedRecord)
{
    const QDateTime when = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
    const MenuSample sample(full(), when);
    EXPECT_EQ(sample.date, when);
    EXPECT_EQ(sample.values[MenuSample::CPU], 12.5);
    EXPECT_EQ(sample.values[MenuSample::GPU], 33.0);
    EXPECT_EQ(sample.values[MenuSample::Memory], 61.0);
    // Free space is the rest of the used share of root: 100 - 70 = 30. The /data disk would give
    // 90.
    EXPECT_EQ(sample.values[MenuSample::FreeDisk], 30.0);
    // Both directions are added, 1.0 + 0.5, and scaled by 1048576, giving 1572864.
    EXPECT_EQ(sample.values[MenuSample::Network], 1.5 * 1048576);
    EXPECT_EQ(sample.values[MenuSample::Temperature], 48.0);
    EXPECT_EQ(sample.sensor, QStringLiteral("CPU"));
    EXPECT_EQ(sample.values[MenuSample::Health], 91.0);
    EXPECT_EQ(sample.values[MenuSample::Battery], 80.0);

    const MenuSample empty(StatusSnapshot{}, when);
    for (const auto &value : empty.values) {
        EXPECT_FALSE(value);
    }
    EXPECT_FALSE(empty.sensor);
}

TEST(MenuSample, MissingPiecesGiveGaps)
{
    struct Case
    {
        const char *why;
        std::function<void(StatusSnapshot &)> change;
        MenuSample::Series series;
    };
    // With rx at -0.1 and tx at 0.5 the sum is still positive, so each rate has to be checked
    // before adding. One missing rate also leaves a gap instead of counting as zero.
    const Case cases[] = {
        {"no cpu usage", [](StatusSnapshot &s) { s.cpu->usage.reset(); }, MenuSample::CPU},
        {"empty gpu list", [](StatusSnapshot &s) { s.gpu->clear(); }, MenuSample::GPU},
        {"first gpu without usage", [](StatusSnapshot &s) { (*s.gpu)[0].usage.reset(); },
         MenuSample::GPU},
        {"no memory", [](StatusSnapshot &s) { s.memory.reset(); }, MenuSample::Memory},
        {"no root disk", [](StatusSnapshot &s) { s.disks->removeLast(); }, MenuSample::FreeDisk},
        {"root without share", [](StatusSnapshot &s) { (*s.disks)[1].used_percent.reset(); },
         MenuSample::FreeDisk},
        {"one rate missing", [](StatusSnapshot &s) { (*s.network)[0].tx_rate_mbs.reset(); },
         MenuSample::Network},
        {"negative rate", [](StatusSnapshot &s) { (*s.network)[0].rx_rate_mbs = -0.1; },
         MenuSample::Network},
        {"implausible temperature", [](StatusSnapshot &s) { s.thermal->cpu_temp = 150; },
         MenuSample::Temperature},
        {"no score", [](StatusSnapshot &s) { s.health_score.reset(); }, MenuSample::Health},
        {"battery without percent", [](StatusSnapshot &s) { s.batteries->first().percent.reset(); },
         MenuSample::Battery},
        {"no batteries", [](StatusSnapshot &s) { s.batteries->clear(); }, MenuSample::Battery},
    };
    for (const Case &c : cases) {
        // Built anew for each case, so one change cannot hide the effect of the next.
        StatusSnapshot s = full();
        c.change(s);
        const MenuSample sample(s, QDateTime::currentDateTimeUtc());
        EXPECT_FALSE(sample.values[c.series]) << c.why;
        // The sensor name goes with the value, so a rejected temperature must not leave a name
        // behind.
        if (c.series == MenuSample::Temperature) {
            EXPECT_FALSE(sample.sensor) << c.why;
        }
    }
}

TEST(MenuSample, TheTemperatureSeriesNamesItsSensor)
{
    // CPU stays at 48 from the full snapshot, so GPU at 60 is chosen over two other present
    // readings.
    StatusSnapshot s = full();
    s.thermal->gpu_temp = 60;
    s.thermal->battery_temp = 31;
    EXPECT_EQ(MenuSample(s, {}).sensor, QStringLiteral("GPU"));
    EXPECT_EQ(MenuSample(s, {}).values[MenuSample::Temperature], 60.0);
    s.thermal->gpu_temp.reset();
    // A CPU reading of 0 is present but must not win; the battery's 31 is taken.
    s.thermal->cpu_temp = 0;
    EXPECT_EQ(MenuSample(s, {}).sensor, QStringLiteral("Battery"));
    EXPECT_EQ(MenuSample(s, {}).values[MenuSample::Temperature], 31.0);
}

} // namespace
} // namespace kelvo
