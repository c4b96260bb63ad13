/*
 * Feeds made-up /proc and /sys contents to the readers for memory pressure, default routes,
 * wireless interfaces and sensors, and checks what they make of good, missing and malformed input.
 * FakeKernelTree stands in for both roots while it lives, so a test creates it first, writes files
 * through it and then calls the reader. Small builders put the text into the kernel's column
 * layout, leaving each case to state only the values that matter. The disk space test is the
 * exception and compares against the running system.
 */
#include "platform/DefaultRoute.h"
#include "platform/FileSystemSpace.h"
#include "platform/HardwareSensors.h"
#include "platform/KernelFiles.h"
#include "platform/MemoryPressure.h"
#include "platform/WirelessInterface.h"

#include "support/FakeKernelTree.h"
#include "support/TestEnvironment.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <sys/statvfs.h>

namespace kelvo {
namespace {

using test::FakeKernelTree;

// Gives the two-line layout of /proc/pressure/memory. Only the avg10 figures vary, since the level
// is expected to follow from them alone.
QByteArray pressure(const char *some, const char *full)
{
    return QByteArray("some avg10=") + some +
           " avg60=0.00 avg300=0.00 total=12\nfull avg10=" + full +
           " avg60=0.00 avg300=0.00 total=3\n";
}

TEST(KernelFiles, RootsComeBackAndFoldersSortNumerically)
{
    {
        // The inner scope matters: the real roots are expected back once the tree is destroyed,
        // which the two checks after the block confirm.
        FakeKernelTree tree;
        EXPECT_EQ(KernelFiles::procRoot(), tree.procRoot());
        // Made out of order on purpose. Sorting as text would put hwmon10 before hwmon2, and
        // "other" must drop out because it lacks the prefix.
        for (const char *name : {"hwmon10", "hwmon2", "hwmon0", "other"}) {
            tree.sysFolder(QStringLiteral("class/hwmon/") + QLatin1String(name));
        }
        EXPECT_EQ(KernelFiles::folders(KernelFiles::sys(QStringLiteral("class/hwmon")),
                                       QStringLiteral("hwmon")),
                  (QStringList{QStringLiteral("hwmon0"), QStringLiteral("hwmon2"),
                               QStringLiteral("hwmon10")}));
        EXPECT_FALSE(KernelFiles::read(KernelFiles::proc(QStringLiteral("missing"))));
    }
    EXPECT_EQ(KernelFiles::procRoot(), QStringLiteral("/proc"));
    EXPECT_EQ(KernelFiles::sysRoot(), QStringLiteral("/sys"));
}

TEST(MemoryPressure, MapsStallSharesOntoTheThreeLevels)
{
    struct Case
    {
        QByteArray text;
        std::optional<int> level;
    };
    // The limits are inclusive at 10: a "some" share of 9.99 stays at level 1 and 10.00 gives 2,
    // while a "full" share of 10.00 gives 4. There is no level 3. Text that cannot be read in full
    // gives no level at all, rather than the calm level 1.
    const Case cases[] = {
        {pressure("0.00", "0.00"), 1},
        {pressure("9.99", "9.99"), 1},
        {pressure("10.00", "0.00"), 2},
        {pressure("35.50", "9.99"), 2},
        {pressure("40.00", "10.00"), 4},
        {"some avg10=bad avg60=0.00\nfull avg10=0.00\n", std::nullopt},
        {"some avg10=12.00 avg60=0.00\n", std::nullopt}, // no "full" line
        {"", std::nullopt},
    };
    FakeKernelTree tree;
    EXPECT_FALSE(MemoryPressure::level()); // no file
    for (const Case &c : cases) {
        // Every case overwrites the same file in one tree, so level() must read it afresh on each
        // call.
        tree.proc(QStringLiteral("pressure/memory"), c.text);
        EXPECT_EQ(MemoryPressure::level(), c.level) << c.text.constData();
    }
}

TEST(FileSystemSpace, StatvfsFiguresOfTheRootAndNothingForAMissingPath)
{
    struct statvfs fs
    {
    };
    ASSERT_EQ(::statvfs("/", &fs), 0);
    const auto space = FileSystemSpace::of(QStringLiteral("/"));
    ASSERT_TRUE(space);
    // f_blocks counts units of f_frsize, not of f_bsize. Free space can change between the two
    // calls, so it is only checked against bounds.
    EXPECT_EQ(space->size, static_cast<qint64>(fs.f_blocks * fs.f_frsize));
    EXPECT_GE(space->size, space->free);
    EXPECT_GE(space->free, 0);
    EXPECT_FALSE(FileSystemSpace::of(test::testHome() + QStringLiteral("/no/such/folder")));
}

const char *kRouteHeader =
    "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";

QByteArray routeLine(const char *iface, const char *destination, const char *gateway,
                     const char *flags, int metric, const char *mask)
{
    return QByteArray(iface) + '\t' + destination + '\t' + gateway + '\t' + flags + "\t0\t0\t" +
           QByteArray::number(metric) + '\t' + mask + "\t0\t0\t0\n";
}

// Fields run in the order of /proc/net/ipv6_route: destination, prefix length, source, source
// prefix length, next hop, metric, reference count, use count, flags, device. The numbers are hex,
// so prefix "40" means 64 bits and metric "00000400" means 1024.
QByteArray ipv6Line(const char *destination, const char *prefix, const char *metric,
                    const char *flags, const char *iface)
{
    return QByteArray(destination) + ' ' + prefix + " 00000000000000000000000000000000 00 " +
           "fe800000000000000000000000000001 " + metric + " 00000001 00000000 " + flags + "     " +
           iface + '\n';
}

const char *kAny6 = "00000000000000000000000000000000";

TEST(DefaultRoute, TheUpIPv4DefaultWithTheLowestMetric)
{
    FakeKernelTree tree;
    EXPECT_FALSE(DefaultRoute::ipv4());
    EXPECT_FALSE(DefaultRoute::primaryInterface());

    // Only the wlan0 row may win. The first eth0 row has a real destination, down0 has the best
    // metric but is not up, and the second eth0 row loses with 600 against 100. wlan0 and wlan1
    // tie at 100, so the one listed first is kept. The garbage line must be skipped without
    // spoiling the rest.
    tree.proc(QStringLiteral("net/route"),
              kRouteHeader + routeLine("eth0", "000200C0", "00000000", "0001", 0, "00FFFFFF") +
                  routeLine("down0", "00000000", "0B0B0B0B", "0002", 0, "00000000") +
                  routeLine("eth0", "00000000", "010200C0", "0003", 600, "00000000") +
                  routeLine("wlan0", "00000000", "0101A8C0", "0003", 100, "00000000") +
                  routeLine("wlan1", "00000000", "0201A8C0", "0003", 100, "00000000") +
                  "garbage line\n");
    const auto route = DefaultRoute::ipv4();
    ASSERT_TRUE(route);
    EXPECT_EQ(route->interface, QStringLiteral("wlan0"));
    // The gateway is the address as it lies in memory: 192.168.1.1.
    in_addr address{};
    address.s_addr = route->gateway;
    char text[INET_ADDRSTRLEN] = {};
    ASSERT_TRUE(inet_ntop(AF_INET, &address, text, sizeof text));
    EXPECT_STREQ(text, "192.168.1.1");
    EXPECT_EQ(DefaultRoute::primaryInterface(), QStringLiteral("wlan0"));
}

TEST(DefaultRoute, FallsBackToIPv6SkippingRejectedAndLoopbackRoutes)
{
    FakeKernelTree tree;
    // The IPv4 table exists but holds no default route, which must lead to the IPv6 table just as
    // a missing file would.
    tree.proc(QStringLiteral("net/route"),
              kRouteHeader + routeLine("eth0", "000200C0", "00000000", "0001", 0, "00FFFFFF"));
    // The fd00 row is no default because its prefix is 64 bits long. The lo and rej0 rows have the
    // lowest metrics, but both carry the reject flag 0200 and lack the up bit. That leaves eth1
    // with metric 1024 and eth2 with 256, so eth2 wins although it comes last.
    tree.proc(QStringLiteral("net/ipv6_route"),
              ipv6Line("fd000000000000000000000000000000", "40", "00000100", "00000001", "eth0") +
                  ipv6Line(kAny6, "00", "00000001", "00200200", "lo") +
                  ipv6Line(kAny6, "00", "00000002", "00000200", "rej0") +
                  ipv6Line(kAny6, "00", "00000400", "00000003", "eth1") +
                  ipv6Line(kAny6, "00", "00000100", "00000003", "eth2"));
    EXPECT_FALSE(DefaultRoute::ipv4());
    EXPECT_EQ(DefaultRoute::ipv6Interface(), QStringLiteral("eth2"));
    EXPECT_EQ(DefaultRoute::primaryInterface(), QStringLiteral("eth2"));

    // With only the rejected loopback default left there is no primary interface; lo must not be
    // offered as a last resort.
    tree.proc(QStringLiteral("net/ipv6_route"),
              ipv6Line(kAny6, "00", "00000001", "00200200", "lo"));
    EXPECT_FALSE(DefaultRoute::primaryInterface());
}

TEST(WirelessInterface, TheFirstWirelessInterfaceByNameAndItsLevel)
{
    FakeKernelTree tree;
    EXPECT_FALSE(WirelessInterface::first());
    tree.sysFolder(QStringLiteral("class/net/eth0"));
    tree.sysFolder(QStringLiteral("class/net/lo"));
    EXPECT_FALSE(WirelessInterface::first());

    // Either mark makes an interface wireless: a "wireless" folder or a "phy80211" entry. Each
    // interface here has just one of them. wlan0 is created later but sorts before wlp3s0, so it
    // is the first.
    tree.sysFolder(QStringLiteral("class/net/wlp3s0/wireless"));
    tree.sysFolder(QStringLiteral("phy/phy0"));
    tree.sysLink(QStringLiteral("class/net/wlan0/phy80211"),
                 tree.sysRoot() + QStringLiteral("/phy/phy0"));
    EXPECT_EQ(WirelessInterface::first(), QStringLiteral("wlan0"));

    EXPECT_FALSE(WirelessInterface::signalLevel(QStringLiteral("wlan0"))); // no file
    // The rows cover the layout's variations: names with and without leading blanks, and figures
    // with and without a trailing dot. The level is the third column after the name, so "-40."
    // reads as -40. A word in its place gives no value rather than 0.
    tree.proc(QStringLiteral("net/wireless"),
              "Inter-| sta-|   Quality        |   Discarded packets               | Missed | WE\n"
              " face | tus | link level noise |  nwid  crypt   frag  retry   misc | beacon | 22\n"
              "wlp3s0: 0000   70.  -40.  -256        0      0      0      0      0        0\n"
              " wlan0: 0000   31   -79   -256        0      0      0      0      0        0\n"
              "  bad0: 0000   70.  loud  -256        0      0      0      0      0        0\n");
    EXPECT_EQ(WirelessInterface::signalLevel(QStringLiteral("wlp3s0")), -40);
    EXPECT_EQ(WirelessInterface::signalLevel(QStringLiteral("wlan0")), -79);
    EXPECT_FALSE(WirelessInterface::signalLevel(QStringLiteral("bad0")));
    EXPECT_FALSE(WirelessInterface::signalLevel(QStringLiteral("wlan9")));
}

// One hardware monitor chip: its name and (label, millidegrees) inputs, numbered from 1.
void chip(const FakeKernelTree &tree, const QString &folder, const QByteArray &name,
          const QList<std::pair<QByteArray, QByteArray>> &inputs)
{
    const QString dir = QStringLiteral("class/hwmon/") + folder + QLatin1Char('/');
    tree.sys(dir + QStringLiteral("name"), name + '\n');
    int index = 1;
    for (const auto &[label, value] : inputs) {
        // An input with an empty label gets no label file, but the index still advances, so later
        // inputs keep their place in the list as their number.
        if (!label.isEmpty()) {
            tree.sys(dir + QStringLiteral("temp%1_label").arg(index), label + '\n');
        }
        tree.sys(dir + QStringLiteral("temp%1_input").arg(index), value + '\n');
        ++index;
    }
}

TEST(HardwareSensors, CpuTemperatureFromTheKnownChipsThenAThermalZone)
{
    struct Case
    {
        const char *name;
        std::function<void(const FakeKernelTree &)> build;
        std::optional<double> cpu;
    };
    const Case cases[] = {
        {"nothing", [](const FakeKernelTree &) {}, std::nullopt},
        {"coretemp package",
         [](const FakeKernelTree &t) {
             // acpitz comes first and is hotter, but it is not a known processor chip. Within
             // coretemp the package reading is taken over the cores: 51500 millidegrees become
             // 51.5.
             chip(t, QStringLiteral("hwmon0"), "acpitz", {{"", "99000"}});
             chip(t, QStringLiteral("hwmon1"), "coretemp",
                  {{"Core 0", "40000"}, {"Package id 0", "51500"}, {"Core 1", "44000"}});
         },
         51.5},
        {"coretemp cores",
         [](const FakeKernelTree &t) {
             // Without a package reading the cores are averaged: (40 + 44) / 2 = 42. The
             // unreadable third core must be left out of the count too, or the result would be 28.
             chip(t, QStringLiteral("hwmon3"), "coretemp",
                  {{"Core 0", "40000"}, {"Core 1", "44000"}, {"Core 2", "junk"}});
         },
         42.0},
        {"k10temp tdie",
         [](const FakeKernelTree &t) {
             // Tdie is preferred even though Tctl is listed first.
             chip(t, QStringLiteral("hwmon2"), "k10temp", {{"Tctl", "60000"}, {"Tdie", "50000"}});
         },
         50.0},
        {"zenpower tctl",
         [](const FakeKernelTree &t) {
             // With no Tdie, Tctl is used; the hotter Tccd1 is passed over.
             chip(t, QStringLiteral("hwmon2"), "zenpower", {{"Tccd1", "70000"}, {"Tctl", "61250"}});
         },
         61.25},
        {"thermal zone",
         [](const FakeKernelTree &t) {
             // Zones are chosen by their type, not their number, so zone 0 is skipped here.
             t.sys(QStringLiteral("class/thermal/thermal_zone0/type"), "acpitz\n");
             t.sys(QStringLiteral("class/thermal/thermal_zone0/temp"), "27800\n");
             t.sys(QStringLiteral("class/thermal/thermal_zone1/type"), "x86_pkg_temp\n");
             t.sys(QStringLiteral("class/thermal/thermal_zone1/temp"), "45000\n");
         },
         45.0},
        {"chip before zone",
         [](const FakeKernelTree &t) {
             t.sys(QStringLiteral("class/thermal/thermal_zone0/type"), "cpu_thermal\n");
             t.sys(QStringLiteral("class/thermal/thermal_zone0/temp"), "45000\n");
             // A known chip outranks a matching thermal zone, even when the zone is warmer.
             chip(t, QStringLiteral("hwmon10"), "coretemp", {{"Package id 0", "38000"}});
         },
         38.0},
        {"chip without inputs falls to zone",
         [](const FakeKernelTree &t) {
             // A known chip with no readings must not end the search; the zone still has to be
             // tried.
             chip(t, QStringLiteral("hwmon0"), "coretemp", {});
             t.sys(QStringLiteral("class/thermal/thermal_zone4/type"), "cpu_thermal\n");
             t.sys(QStringLiteral("class/thermal/thermal_zone4/temp"), "47000\n");
         },
         47.0},
    };
    for (const Case &c : cases) {
        // A new tree for each case keeps the chips and zones of one case from leaking into the
        // next.
        FakeKernelTree tree;
        c.build(tree);
        EXPECT_EQ(HardwareSensors::temperatures().cpu, c.cpu) << c.name;
    }
}

TEST(HardwareSensors, GpuTemperatureAndLoad)
{
    FakeKernelTree tree;
    EXPECT_FALSE(HardwareSensors::temperatures().gpu);
    EXPECT_FALSE(HardwareSensors::gpuBusyPercent());

    chip(tree, QStringLiteral("hwmon1"), "nouveau", {{"", "41000"}, {"", "52000"}});
    EXPECT_EQ(HardwareSensors::temperatures().gpu, 41.0); // the first input
    // The nouveau chip stays in place, so this also checks the choice between two chips. "edge" is
    // taken although "junction" is listed first.
    chip(tree, QStringLiteral("hwmon0"), "amdgpu", {{"junction", "70000"}, {"edge", "55000"}});
    EXPECT_EQ(HardwareSensors::temperatures().gpu, 55.0); // the first chip, its "edge"

    // The busiest card counts, among values from 0 to 100: 70 beats 30, and 150 is dropped as out
    // of range rather than capped. card0-DP-1 is a connector, not a card, so its 90 must not
    // count.
    tree.sys(QStringLiteral("class/drm/card0/device/gpu_busy_percent"), "30\n");
    tree.sys(QStringLiteral("class/drm/card1/device/gpu_busy_percent"), "70\n");
    tree.sys(QStringLiteral("class/drm/card2/device/gpu_busy_percent"), "150\n");
    tree.sys(QStringLiteral("class/drm/card0-DP-1/device/gpu_busy_percent"), "90\n");
    EXPECT_EQ(HardwareSensors::gpuBusyPercent(), 70.0);
    // A negative figure drops card1 out, leaving card0's 30 as the highest.
    tree.sys(QStringLiteral("class/drm/card1/device/gpu_busy_percent"), "-1\n");
    EXPECT_EQ(HardwareSensors::gpuBusyPercent(), 30.0);
}

} // namespace
} // namespace kelvo
