/*
 * Checks the texts of the Pulse cards by building a StatusSnapshot in memory and comparing what
 * the PulseCardText functions return for it. No widget or sampler takes part, so the tests can run
 * in any order. The snapshot feeds the cards, while a list of MenuSample history feeds the chart
 * and the peak on the thermal card. The card tests begin without a snapshot to pin the
 * placeholders, then change a few fields at a time to see which part of the text follows.
 */
#include "features/pulse/PulseCardText.h"
#include "features/pulse/PulseColors.h"
#include "features/pulse/PulseDashboard.h"
#include "features/pulse/PulseFrame.h"
#include "platform/ThermalState.h"

#include <gtest/gtest.h>

namespace kelvo {
namespace {

using namespace PulseCardText;

QString str(const std::optional<QString> &text)
{
    return text.value_or(QStringLiteral("<none>"));
}

// The sensor is the tag that chart and peak match against the current sensor; the temperature
// alone does not say where it came from. Metrics not set here keep the default of MenuSample.
MenuSample sample(std::optional<QString> sensor, std::optional<double> temperature,
                  std::optional<double> cpu = std::nullopt)
{
    MenuSample s;
    s.sensor = std::move(sensor);
    s.values[MenuSample::Temperature] = temperature;
    s.values[MenuSample::CPU] = cpu;
    return s;
}

// Sets nothing but the thermal block, so the choice of the current sensor depends on the
// temperatures in that block alone.
StatusSnapshot withThermal(ThermalBlock thermal)
{
    StatusSnapshot s;
    s.thermal = thermal;
    return s;
}

// Missing parts vanish together with their separator, but an empty string still counts as a part
// and leaves " · " in front of the next one. A caller that wants to leave a part out must
// therefore pass nullopt. Zero cores is a count like any other.
TEST(PulseCardText, CoresAndJoin)
{
    EXPECT_EQ(cores(std::nullopt), std::nullopt);
    EXPECT_EQ(cores(10), "10 cores");
    EXPECT_EQ(cores(0), "0 cores");
    EXPECT_EQ(join({QString(), QStringLiteral("x")}), " · x");
    EXPECT_EQ(join({std::nullopt, QStringLiteral("a"), std::nullopt, QStringLiteral("b")}),
              "a · b");
    EXPECT_EQ(join({std::nullopt, std::nullopt}), "");
}

TEST(PulseCardText, ChartTakesTheLastFortySamplesAndGapsOtherSensors)
{
    QList<MenuSample> history;
    EXPECT_TRUE(chart(history, std::nullopt, MenuSample::CPU).samples.isEmpty());
    // The samples hold the values 0 to 150, so the last forty start at 151 - 40 = 111. A history
    // shorter than forty is returned at its own length, without padding.
    for (int i = 0; i < 151; ++i) {
        history << sample(std::nullopt, std::nullopt, i);
    }
    const Chart full = chart(history, std::nullopt, MenuSample::CPU);
    ASSERT_EQ(full.samples.size(), 40);
    EXPECT_EQ(full.samples.first(), 111);
    EXPECT_EQ(full.samples.last(), 150);
    EXPECT_TRUE(full.percentage);
    EXPECT_EQ(chart(history.mid(0, 12), std::nullopt, MenuSample::CPU).samples.size(), 12);
    EXPECT_FALSE(chart(history, std::nullopt, MenuSample::Network).percentage);
    EXPECT_FALSE(chart(history, std::nullopt, MenuSample::Temperature).percentage);
    EXPECT_TRUE(chart(history, std::nullopt, MenuSample::Health).percentage);

    // Samples from another sensor become gaps instead of being removed, so the series keeps its
    // length and each reading stays at its place in time.
    const QList<MenuSample> tagged = {sample(QStringLiteral("GPU"), 61),
                                      sample(QStringLiteral("GPU"), 70),
                                      sample(QStringLiteral("CPU"), 90), sample(std::nullopt, 40)};
    ThermalBlock cpuOnly;
    cpuOnly.cpu_temp = 88;
    // With only a CPU temperature the current sensor is the CPU: the two GPU samples turn into
    // gaps and 90 stays. The untagged sample is cut off here because it belongs to the next check.
    const auto series = chart(tagged.mid(0, 3), withThermal(cpuOnly), MenuSample::Temperature);
    EXPECT_EQ(series.samples, (QList<std::optional<double>>{std::nullopt, std::nullopt, 90}));
    // No current sensor: only samples without one count.
    EXPECT_EQ(chart(tagged, std::nullopt, MenuSample::Temperature).samples,
              (QList<std::optional<double>>{std::nullopt, std::nullopt, std::nullopt, 40}));
}

TEST(PulseCardText, FirstRowCards)
{
    // Without data the value and number fall back to a dash, but the line below stays empty.
    // Memory keeps its word "Pressure" in front of the dash.
    const Metric noCpu = cpu(std::nullopt);
    EXPECT_EQ(noCpu.title, "CPU");
    EXPECT_EQ(noCpu.symbol, "cpu");
    EXPECT_EQ(noCpu.value, "—");
    EXPECT_EQ(noCpu.number, "—");
    EXPECT_EQ(noCpu.line, "");
    const Metric noGpu = gpu(std::nullopt);
    EXPECT_EQ(noGpu.symbol, "square.stack.3d.up");
    EXPECT_EQ(noGpu.value, "—");
    EXPECT_EQ(noGpu.number, "—");
    EXPECT_EQ(noGpu.line, "");
    const Metric noMemory = memory(std::nullopt);
    EXPECT_EQ(noMemory.title, "Memory");
    EXPECT_EQ(noMemory.symbol, "memorychip");
    EXPECT_EQ(noMemory.value, "Pressure —");
    EXPECT_EQ(noMemory.number, "—");
    EXPECT_EQ(noMemory.line, "");

    StatusSnapshot s;
    s.cpu = CPUBlock{};
    // The readings have fractions so that rounding shows: usage 37.4 gives 37%, 52.6 gives 53°C,
    // 61.5 gives 62%, and the load 2.31 keeps one decimal.
    s.cpu->usage = 37.4;
    s.cpu->core_count = 10;
    s.cpu->load1 = 2.31;
    s.thermal = ThermalBlock{};
    s.thermal->cpu_temp = 52.6;
    s.thermal->gpu_temp = 48.2;
    s.gpu = QList<GPUBlock>{};
    s.memory = MemoryBlock{};
    s.memory->pressure = QStringLiteral("Normal");
    s.memory->used_percent = 61.5;
    s.memory->used = 13249974108; // 12.34 GiB
    // Memory sizes are divided by 1073741824, so this swap reads 1.20 GiB.
    s.memory->swap_used = 1288490189;
    Metric c = cpu(s);
    EXPECT_EQ(c.value, "53°C");
    EXPECT_EQ(c.number, "37%");
    EXPECT_EQ(c.line, "10 cores · Load avg 2.3");
    // An empty GPU list: no block, but the GPU temperature still shows.
    Metric g = gpu(s);
    EXPECT_EQ(g.value, "48°C");
    EXPECT_EQ(g.number, "—");
    EXPECT_EQ(g.line, "");
    const Metric m = memory(s);
    EXPECT_EQ(m.value, "Pressure Normal");
    EXPECT_EQ(m.number, "62%");
    EXPECT_EQ(m.line, "12.34 GiB · 1.20 GiB swap");

    // Each part of the line drops out on its own. A missing load is left out, whereas a load of 0
    // is a reading and shows as "Load avg 0.0".
    s.cpu->load1.reset();
    s.cpu->core_count = 8;
    EXPECT_EQ(cpu(s).line, "8 cores");
    s.cpu->core_count.reset();
    EXPECT_EQ(cpu(s).line, "");
    s.cpu->load1 = 0;
    EXPECT_EQ(cpu(s).line, "Load avg 0.0");

    GPUBlock block;
    block.core_count = 19;
    // The name holds markup characters that must come through unchanged: the text is not escaped
    // here, so a label showing it has to treat it as plain text.
    block.name = QStringLiteral("Apple M2 Pro <b>");
    block.usage = 12;
    // The second block is empty, so the texts below can only come from the first GPU in the list.
    s.gpu = QList<GPUBlock>{block, GPUBlock{}};
    g = gpu(s);
    EXPECT_EQ(g.number, "12%");
    EXPECT_EQ(g.line, "19 cores · Apple M2 Pro <b>");

    s.memory->used = 2147483648;
    s.memory->swap_used.reset();
    EXPECT_EQ(memory(s).line, "2.00 GiB");
}

TEST(PulseCardText, BatteryCard)
{
    const Battery none = battery(std::nullopt);
    EXPECT_EQ(none.title, "Battery");
    EXPECT_EQ(none.value, "");
    EXPECT_EQ(none.number, "—");
    EXPECT_EQ(none.adapter, std::nullopt);
    EXPECT_EQ(none.status, "Battery data unavailable");
    EXPECT_EQ(none.systemDraw, std::nullopt);

    StatusSnapshot s;
    BatteryBlock b;
    b.cycle_count = 512;
    // A capacity of 0 counts as no reading, and the card falls back to the health word. Zero
    // adapter and system power likewise give no text rather than "0 W".
    b.capacity = 0;
    b.health = QStringLiteral("Good");
    b.percent = 84;
    b.status = QStringLiteral("Charging");
    s.batteries = QList<BatteryBlock>{b};
    s.thermal = ThermalBlock{};
    s.thermal->adapter_power = 0;
    s.thermal->system_power = 0;
    Battery text = battery(s);
    EXPECT_EQ(text.title, "Battery · 512 cycles");
    EXPECT_EQ(text.value, "Good");
    EXPECT_EQ(text.number, "84%");
    EXPECT_EQ(text.status, "Charging");
    EXPECT_EQ(text.adapter, std::nullopt);
    EXPECT_EQ(text.systemDraw, std::nullopt);

    (*s.batteries)[0].capacity = 91;
    s.thermal->adapter_power = 61.4;
    s.thermal->system_power = 12.4;
    // A capacity above zero now wins over the word "Good". The adapter is rounded to whole watts,
    // 61.4 to 61, while the system draw keeps one decimal.
    text = battery(s);
    EXPECT_EQ(text.value, "91% Health");
    EXPECT_EQ(str(text.adapter), "61 W adapter");
    EXPECT_EQ(str(text.systemDraw), "System draw  12.4 W");

    // System power without a battery.
    s.batteries = QList<BatteryBlock>{};
    // The cycles come from the battery and leave the title with it; the system draw comes from the
    // thermal block and stays.
    text = battery(s);
    EXPECT_EQ(text.title, "Battery");
    EXPECT_EQ(text.status, "Battery data unavailable");
    EXPECT_TRUE(text.systemDraw);
}

TEST(PulseCardText, FreeSpaceCard)
{
    const Disk none = disk(std::nullopt);
    EXPECT_EQ(none.value, "—");
    EXPECT_EQ(none.number, "—");
    EXPECT_FALSE(none.used);

    DiskBlock d;
    d.mount = QStringLiteral("/");
    // Disk sizes use decimal gigabytes, unlike memory: 494384795648 / 1000000000 gives 494.38.
    // Used is exactly half of the total, so used and free space print alike.
    d.total = 494384795648;
    d.used = 247192397824;
    d.used_percent = 50;
    d.purgeable = 0;
    DiskBlock other;
    other.mount = QStringLiteral("/home");
    other.total = 1;
    StatusSnapshot s;
    // The root disk comes second on purpose: it must be found by its mount, not by its position.
    s.disks = QList<DiskBlock>{other, d};
    Disk text = disk(s);
    EXPECT_EQ(text.value, "494.38 GB");
    EXPECT_EQ(text.number, "247.19 GB");
    EXPECT_EQ(str(text.used), "247.19 GB used · 50%");
    EXPECT_FALSE(text.purgeable);

    (*s.disks)[1].purgeable = 1;
    (*s.disks)[1].used_percent.reset();
    // Zero purgeable bytes gave no text, yet a single byte does, even though it rounds to 0.00 GB.
    // A missing percentage leaves a dash without hiding the used size.
    text = disk(s);
    EXPECT_EQ(str(text.purgeable), "Includes ~0.00 GB purgeable");
    EXPECT_EQ(str(text.used), "247.19 GB used · —");

    (*s.disks)[1].used = 494384795649;
    // Used is now one byte more than the total, so the card shows the total alone and drops what
    // would be worked out from the pair.
    text = disk(s);
    EXPECT_EQ(text.value, "494.38 GB");
    EXPECT_EQ(text.number, "—");
    EXPECT_FALSE(text.used);
    EXPECT_FALSE(text.purgeable);
}

TEST(PulseCardText, NetworkCard)
{
    const Network none = network(std::nullopt, std::nullopt, QStringLiteral("203.0.113.9"));
    EXPECT_EQ(none.value, "—");
    EXPECT_EQ(none.number, "—");
    EXPECT_EQ(none.rates, "↑ —   ↓ —");
    EXPECT_EQ(none.detail, "203.0.113.9");

    NetworkBlock n;
    n.name = QStringLiteral("en0");
    // The rates are multiplied by 1048576 and then printed in decimal units: 1.5 becomes 1572864
    // bytes, or 1.57 MB/s, and 0.5 becomes 524.3 KB/s. The number is their sum, 2097152 bytes, or
    // 2.10 MB/s.
    n.rx_rate_mbs = 1.5;
    n.tx_rate_mbs = 0.5;
    n.ip = QStringLiteral("192.168.1.20");
    StatusSnapshot s;
    s.network = QList<NetworkBlock>{n};
    // The signal counts only while its interface name equals that of the network block. Once the
    // block is called en5, both "Wi-Fi" and the dBm part go.
    const WiFiSignal wifi{QStringLiteral("en0"), -55};
    Network text = network(s, wifi, std::nullopt);
    EXPECT_EQ(text.value, "Wi-Fi");
    EXPECT_EQ(text.number, "2.10 MB/s");
    EXPECT_EQ(text.rates, "↑ 524.3 KB/s   ↓ 1.57 MB/s");
    EXPECT_EQ(text.detail, "-55 dBm · 192.168.1.20");
    // A public address takes the place of the local one and keeps its line break; PulseHealthTest
    // shows that the card itself turns the break into a space.
    EXPECT_EQ(network(s, wifi, QStringLiteral("198.51.100.1\n")).detail,
              "-55 dBm · 198.51.100.1\n");

    (*s.network)[0].name = QStringLiteral("en5");
    text = network(s, wifi, std::nullopt);
    EXPECT_EQ(text.value, "en5");
    EXPECT_EQ(text.detail, "192.168.1.20");

    (*s.network)[0].rx_rate_mbs = -1;
    // With the download at -1 the sum is below zero, so the total is a dash, while the rates line
    // still prints -1 times 1048576 in plain bytes.
    text = network(s, wifi, std::nullopt);
    EXPECT_EQ(text.number, "—");
    EXPECT_EQ(text.rates, "↑ 524.3 KB/s   ↓ -1048576 B/s");

    (*s.network)[0].name.reset();
    EXPECT_EQ(network(s, wifi, std::nullopt).value, "—");
}

TEST(PulseCardText, ThermalCard)
{
    PulseFrame frame;
    // The state name comes from the frame and not from the snapshot, so it shows even when there
    // is no snapshot.
    frame.thermalState = QStringLiteral("Fair");
    const Thermal none = thermal(std::nullopt, frame);
    EXPECT_EQ(none.value, "Fair");
    EXPECT_FALSE(none.pair);
    EXPECT_EQ(none.number, "—");
    EXPECT_EQ(none.sensor, "No sensor reading");
    EXPECT_EQ(none.peak, "—");

    frame.samples = {sample(QStringLiteral("GPU"), 61), sample(QStringLiteral("GPU"), 70),
                     sample(QStringLiteral("CPU"), 90),
                     sample(QStringLiteral("GPU"), std::nullopt)};
    // With both temperatures present the peak follows the GPU, although the CPU is hotter. Of the
    // samples tagged GPU, 61 and 70 count, the one without a temperature is skipped, and the 90 of
    // the CPU is ignored.
    ThermalBlock both;
    both.cpu_temp = 71.6;
    both.gpu_temp = 64.2;
    Thermal text = thermal(withThermal(both), frame);
    ASSERT_TRUE(text.pair);
    EXPECT_EQ(text.pair->first, "72°C");
    EXPECT_EQ(text.pair->second, "64°C");
    EXPECT_EQ(text.peak, "GPU · 5-min peak 70°C");
    EXPECT_EQ(peak(frame.samples, withThermal(both)), 70);

    ThermalBlock cpuOnly;
    cpuOnly.cpu_temp = 88;
    text = thermal(withThermal(cpuOnly), frame);
    EXPECT_FALSE(text.pair);
    EXPECT_EQ(text.number, "88°C");
    EXPECT_EQ(text.sensor, "CPU");
    EXPECT_EQ(text.peak, "CPU · 5-min peak 90°C");

    ThermalBlock battery;
    battery.battery_temp = 31;
    // The battery is named as the sensor, but no sample carries its tag, so the peak is a dash.
    EXPECT_EQ(thermal(withThermal(battery), frame).peak, "Battery · 5-min peak —");
}

TEST(PulseCardText, ColoursAndStripWidth)
{
    // The flag is true for the night theme. QColor keeps more than eight bits per channel, so an
    // expected colour has to be built from the same kind of numbers, fractions or whole values, to
    // compare equal.
    EXPECT_EQ(PulseColors::green(true), QColor::fromRgbF(0.35f, 0.90f, 0.61f));
    EXPECT_EQ(PulseColors::green(false), QColor::fromRgbF(0.02f, 0.46f, 0.32f));
    EXPECT_EQ(PulseColors::orange(false), QColor::fromRgbF(0.82f, 0.37f, 0.08f));
    EXPECT_EQ(PulseColors::orange(true), QColor(255, 159, 10));
    EXPECT_EQ(PulseDashboard::stripWidth(1236), 480);
}

TEST(PulseCardText, ThermalStateNames)
{
    EXPECT_EQ(PulseFrame::thermalStateName(ThermalState::Nominal), "Normal");
    EXPECT_EQ(PulseFrame::thermalStateName(ThermalState::Fair), "Fair");
    EXPECT_EQ(PulseFrame::thermalStateName(ThermalState::Serious), "Serious");
    EXPECT_EQ(PulseFrame::thermalStateName(ThermalState::Critical), "Critical");
    EXPECT_EQ(PulseFrame::thermalStateName(ThermalState::Unknown), "—");
    // A number outside the named states reads the same as Unknown.
    EXPECT_EQ(PulseFrame::thermalStateName(42), "—");
}

} // namespace
} // namespace kelvo
