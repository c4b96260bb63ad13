/*
 * Builds small thermal zone folders in a fake kernel tree and checks the level that
 * ThermalState::current derives from them. A zone's temperature is held against its trip points:
 * reaching an active one gives Fair, a passive one Serious, a hot or critical one Critical. The
 * worst zone decides, and without a usable limit or temperature the level is Unknown.
 */
#include "platform/ThermalState.h"

#include "support/FakeKernelTree.h"

#include <gtest/gtest.h>

namespace kelvo {
namespace {

using test::FakeKernelTree;

struct Trip
{
    const char *type;
    const char *temp;
};

// Writes one zone the way sysfs lays it out, with temperatures in thousandths of a degree, so
// "45000" is 45 °C. A null temp leaves the file out, which stands for a sensor that can't be read.
void zone(const FakeKernelTree &tree, int n, const char *temp, std::initializer_list<Trip> trips)
{
    const QString folder = QStringLiteral("class/thermal/thermal_zone%1/").arg(n);
    tree.sys(folder + QStringLiteral("type"), "x86_pkg_temp\n");
    if (temp)
        tree.sys(folder + QStringLiteral("temp"), QByteArray(temp) + '\n');
    int i = 0;
    for (const Trip &t : trips) {
        tree.sys(folder + QStringLiteral("trip_point_%1_type").arg(i), QByteArray(t.type) + '\n');
        tree.sys(folder + QStringLiteral("trip_point_%1_temp").arg(i), QByteArray(t.temp) + '\n');
        ++i;
    }
}

TEST(ThermalState, TheWorstZoneOverItsTripPointsDecides)
{
    struct Case
    {
        const char *name;
        std::function<void(const FakeKernelTree &)> build;
        ThermalState::Level level;
    };
    const Case cases[] = {
        {"no zones", [](const FakeKernelTree &) {}, ThermalState::Unknown},
        {"zone without trip points", [](const auto &t) { zone(t, 0, "45000", {}); },
         ThermalState::Unknown},
        {"below every trip",
         [](const auto &t) {
             zone(t, 0, "45000", {{"active", "60000"}, {"critical", "105000"}});
         },
         ThermalState::Nominal},
        {"at an active trip",
         [](const auto &t) {
             // Being equal to the limit already counts as reaching it.
             zone(t, 0, "60000", {{"active", "60000"}, {"critical", "105000"}});
         },
         ThermalState::Fair},
        {"over a passive trip",
         [](const auto &t) {
             zone(t, 0, "91000", {{"active", "60000"}, {"passive", "90000"}});
         },
         ThermalState::Serious},
        {"at a hot trip",
         [](const auto &t) {
             zone(t, 0, "100000", {{"hot", "100000"}});
         },
         ThermalState::Critical},
        {"over a critical trip",
         [](const auto &t) {
             zone(t, 0, "106000", {{"critical", "105000"}});
         },
         ThermalState::Critical},
        {"second zone is worse",
         [](const auto &t) {
             zone(t, 0, "40000", {{"critical", "105000"}});
             zone(t, 1, "95000", {{"passive", "90000"}});
         },
         ThermalState::Serious},
        {"unused trips are no limit",
         [](const auto &t) {
             // Limits of zero or less are passed over. Taken at face value, 40000 would be above
             // both and the level would be Critical.
             zone(t, 0, "40000", {{"critical", "-2147483648"}, {"passive", "0"}});
         },
         ThermalState::Unknown},
        {"unreadable temperature",
         [](const auto &t) {
             zone(t, 0, nullptr, {{"hot", "1"}});
         },
         ThermalState::Unknown},
    };
    for (const Case &c : cases) {
        // A new tree for each case keeps zones of the case before from leaking in.
        FakeKernelTree tree;
        c.build(tree);
        EXPECT_EQ(ThermalState::current(), c.level) << c.name;
    }
}

} // namespace
} // namespace kelvo
