/*
 * Checks how the status command answers when it is run repeatedly against one installation. One
 * test hands out scenario entries run by run, including a failure and broken output; the other
 * feeds battery files in the layout of Linux's power supply class and changes one between runs.
 * Both go through sim.run, whose output is text and is turned back into UTF-8 before decoding.
 */
#include "core/models/StatusSnapshot.h"
#include "support/MoSim.h"
#include "support/TestEnvironment.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

using kelvo::test::MoSim;
using namespace kelvo;

namespace {

QJsonObject document(int score)
{
    return {{QStringLiteral("health_score"), score}};
}

TEST(MoSimStatusSequence, EachRunTakesItsEntryAndTheLastRepeats)
{
    const MoSim sim = MoSim::install();
    // One entry is used up per run. An entry can give a document, an exit code without output, or
    // raw text that is not JSON; the last also delays its answer.
    const QJsonArray sequence{
        QJsonObject{{QStringLiteral("document"), document(90)}},
        QJsonObject{{QStringLiteral("exit"), 3}},
        QJsonObject{{QStringLiteral("stdout"), QStringLiteral("not json\n")}},
        QJsonObject{{QStringLiteral("document"), document(70)}, {QStringLiteral("delay"), 0.2}},
    };
    sim.setScenario(
        {{QStringLiteral("status"), QJsonObject{{QStringLiteral("sequence"), sequence}}}});

    struct Expected
    {
        int exitCode;
        QString out;
    };
    const QString good90 = QStringLiteral("{\"health_score\":90}\n");
    const QString good70 = QStringLiteral("{\"health_score\":70}\n");
    // Five runs meet four entries, so the fifth gets the score 70 again instead of starting over
    // at 90.
    const Expected runs[] = {
        {0, good90}, {3, QString()}, {0, QStringLiteral("not json\n")}, {0, good70}, {0, good70}};
    int n = 0;
    for (const Expected &expected : runs) {
        const MoSim::Run run = sim.run({QStringLiteral("status"), QStringLiteral("--json")});
        EXPECT_EQ(run.exitCode, expected.exitCode) << "run " << n;
        EXPECT_EQ(run.out, expected.out) << "run " << n;
        ++n;
    }
    // The failed run and the one with broken output are logged like the others.
    EXPECT_EQ(sim.log().size(), 5);
}

TEST(MoSimStatusSequence, DischargingBatteryGivesTheSystemPower)
{
    const MoSim sim = MoSim::install();
    const QString supplies = test::makeTempDir(QStringLiteral("power"));
    test::writeFile(supplies + QStringLiteral("/AC/type"), "Mains\n");
    test::writeFile(supplies + QStringLiteral("/BAT0/type"), "Battery\n");
    test::writeFile(supplies + QStringLiteral("/BAT0/status"), "Discharging\n");
    test::writeFile(supplies + QStringLiteral("/BAT0/capacity"), "81\n");
    // Linux gives power_now in microwatts: 12345000 / 1000000 is the 12.345 watts expected below.
    test::writeFile(supplies + QStringLiteral("/BAT0/power_now"), "12345000\n");
    sim.setScenario(
        {{QStringLiteral("status"), QJsonObject{{QStringLiteral("powerSupplyRoot"), supplies}}}});

    MoSim::Run run = sim.run({QStringLiteral("status"), QStringLiteral("--json")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    StatusSnapshot status = StatusSnapshot::fromJson(run.out.toUtf8());
    ASSERT_TRUE(status.thermal && status.thermal->system_power);
    EXPECT_DOUBLE_EQ(*status.thermal->system_power, 12.345);
    // The folder holds two supplies, but the one of type "Mains" must not be counted as a battery.
    ASSERT_TRUE(status.batteries && status.batteries->size() == 1);
    EXPECT_EQ(status.batteries->first().percent, 81);
    // The engine leaves these to the native readings.
    EXPECT_FALSE(status.gpu);
    ASSERT_TRUE(status.memory);
    EXPECT_FALSE(status.memory->pressure);

    // Only the status changes and power_now keeps its value, so the power figure must depend on
    // the battery discharging.
    test::writeFile(supplies + QStringLiteral("/BAT0/status"), "Charging\n");
    run = sim.run({QStringLiteral("status"), QStringLiteral("--json")});
    status = StatusSnapshot::fromJson(run.out.toUtf8());
    EXPECT_FALSE(status.thermal && status.thermal->system_power);
}

} // namespace
