#pragma once

#include "core/services/KelvoRenderGate.h"
#include "core/services/LiveHostMetrics.h"
#include "design/EmptyEngineCard.h"
#include "design/Grab.h"
#include "design/KelvoSwitch.h"
#include "design/PlainToolTip.h"
#include "design/PrimaryKelvoButton.h"
#include "design/Showcase.h"
#include "design/ShrinkingLabel.h"
#include "design/ThemeContext.h"
#include "design/ThemedLabel.h"
#include "features/pulse/PulseCard.h"
#include "features/pulse/PulseDashboard.h"
#include "features/pulse/PulseGraphPicker.h"
#include "features/pulse/PulseProcessSheet.h"
#include "features/pulse/PulseProcessTable.h"
#include "features/pulse/PulseScreen.h"
#include "features/pulse/PulseView.h"
#include "features/pulse/PulseVisibility.h"
#include "state/AppState.h"
#include "support/AsyncWait.h"
#include "support/FakeKernelTree.h"
#include "support/FakeMetricsSources.h"
#include "support/MoSim.h"
#include "support/TestEnvironment.h"
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <gtest/gtest.h>

namespace kelvo {
namespace test {

// The stand-in's status report for one run: a full machine with a fixed CPU usage.
inline QJsonObject report(double cpu)
{
    // The values are picked so that rounding and units show in the cards: 13249974108 bytes is
    // 12.34 GiB, and 247192397824 bytes is 247.19 GB, half of the disk.
    return QJsonObject{
        {"document",
         QJsonObject{
             {"hardware", QJsonObject{{"model", "MacBook Pro"}, {"cpu_model", "Apple M2 Pro"}}},
             {"uptime", "3d 4h"},
             {"health_score", 92},
             {"health_score_msg", "Excellent"},
             {"cpu", QJsonObject{{"usage", cpu}, {"load1", 2.31}, {"core_count", 10}}},
             {"memory", QJsonObject{{"used", 13249974108LL},
                                    {"total", 34359738368LL},
                                    {"used_percent", 38.6},
                                    {"swap_used", 1288490189LL}}},
             {"disks", QJsonArray{QJsonObject{{"mount", "/"},
                                              {"total", 494384795648LL},
                                              {"used", 247192397824LL},
                                              {"used_percent", 50},
                                              {"purgeable", 12000000000LL}}}},
             {"network", QJsonArray{QJsonObject{{"name", "en0"},
                                                {"rx_rate_mbs", 1.5},
                                                {"tx_rate_mbs", 0.5},
                                                {"ip", "192.168.1.20"}}}},
             {"batteries", QJsonArray{QJsonObject{{"percent", 84},
                                                  {"status", "Charging"},
                                                  {"cycle_count", 512},
                                                  {"capacity", 91}}}},
             {"thermal", QJsonObject{{"adapter_power", 61.4}, {"system_power", 14.2}}},
         }}};
}

// The Pulse screen in a window against the stand-in engine's status sequence, its native
// readings replaced by fixed ones.
class PulseViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ThemeContext::shared().set(WeatherTheme::Clear, true);
        sim = MoSim::install();
        sim.clearLog();
        QFile::remove(test::testHome() + QStringLiteral("/.mo-sim/status-runs"));
        sim.setScenario(
            QJsonObject{{"status", QJsonObject{{"sequence", QJsonArray{report(12), report(34),
                                                                       report(56), report(78)}}}}});
        // The engine's report, the machine's own readers replaced by fixed ones.
        fake.temperatures.cpu = 64.2;
        fake.temperatures.gpu = 58.9;
        fake.wifi = WiFiSignal{QStringLiteral("en0"), -55};
        // Tests may replace these values after SetUp(); the sources read the fake when a pass
        // runs.
        fake.processes = {
            ProcessBlock{4321, std::nullopt, QStringLiteral("Safari"), {}, 3.5, {}, 120000000}};
        LiveHostMetrics::Sources sources = fake.sources();
        sources.status = LiveHostMetrics::systemSources().status;
        sampler = std::make_unique<LiveHostMetrics>(&gate, sources);
        gate.setSampler(sampler.get());

        // The hooks read the members when called. That lets holdReadings() swap the sampler and
        // findEngine() change the engine after AppState has been built.
        AppState::Services services = AppState::sharedServices();
        services.renderGate = [this]() -> KelvoRenderGate & { return gate; };
        services.metrics = [this]() -> LiveHostMetrics & { return *sampler; };
        services.resolveEngine = [this] { return engine; };
        state = std::make_unique<AppState>(services);
    }
    // Taken down from user to used: the view and its window go before the state and the sampler
    // they refer to. A test that deletes the view itself must set the pointer to null, which makes
    // this delete do nothing.
    void TearDown() override
    {
        delete view;
        stage.reset();
        state.reset();
        sampler.reset();
    }

    void findEngine(bool found)
    {
        // Changing the member has no effect until refreshMole() resolves the engine again, and the
        // answer may arrive later, hence the wait.
        engine = found ? std::optional<QString>(sim.path) : std::nullopt;
        state->refreshMole();
        ASSERT_TRUE(test::waitUntil([&] { return state->moleAvailable() == found; }));
    }

    void open(bool engineFound = true, QSize size = QSize(1180, 800))
    {
        if (engineFound) {
            findEngine(true);
        }
        stage = std::make_unique<test::Showcase>(size);
        view = new PulseView(PulseViewModel::create(*sampler, gate), *state, stage.get());
        stage->column->addWidget(view);
        stage->show();
        // The gate opens on the view being visible, so the window has to be on screen before a
        // test looks at sampling.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(stage.get()));
        settle();
    }

    void settle()
    {
        // Pending events go first so that refreshNow() sees their results; the second round
        // delivers what the refresh itself queued.
        QApplication::processEvents();
        if (view) {
            view->refreshNow();
        }
        QApplication::processEvents();
    }

    // A sampler whose engine runs wait for release(), so the screen has no data yet.
    void holdReadings()
    {
        // Call this before open(): the view model takes a reference to the sampler, which is
        // replaced here. The gate was given the old sampler's address and must be handed the new
        // one. Status runs now go to the fake, so they are counted in fake.statusRuns and not by
        // statusRuns().
        fake.holdStatus = true;
        sampler = std::make_unique<LiveHostMetrics>(&gate, fake.sources());
        gate.setSampler(sampler.get());
    }

    int statusRuns() const
    {
        int runs = 0;
        for (const QJsonValue &run : sim.log()) {
            // The comparison adds 1 or 0. A log entry without arguments yields an undefined value,
            // whose string does not match.
            runs += run.toObject().value("args").toArray().at(0).toString() == "status";
        }
        return runs;
    }

    // The count is the total since SetUp(), not the number of further passes: after waitPasses(1),
    // the next one is waitPasses(2). A run can be in the log before its result has arrived, so the
    // sampler must also be idle.
    bool waitPasses(int runs)
    {
        const bool done =
            test::waitUntil([&] { return statusRuns() >= runs && !sampler->inFlight(); }, 30000);
        settle();
        return done;
    }

    PulseCard *card(const char *name) const
    {
        return view->dashboard()->card(QString::fromLatin1(name));
    }
    QString cardText(const char *cardName, const char *part) const
    {
        // Both names must exist in the widget tree, since the found label is used without a check.
        return card(cardName)->findChild<ShrinkingLabel *>(QString::fromLatin1(part))->text();
    }
    QString header(const char *name) const
    {
        return view->findChild<QLabel *>(QString::fromLatin1(name))->text();
    }

    // Declaration order matters: the gate points at power and the sampler at the gate, and members
    // are destroyed in reverse.
    test::FakeLowPower power;
    KelvoRenderGate gate{&power};
    test::FakeMetricsSources fake;
    std::unique_ptr<LiveHostMetrics> sampler;
    std::unique_ptr<AppState> state;
    MoSim sim;
    std::optional<QString> engine;
    std::unique_ptr<test::Showcase> stage;
    PulseView *view = nullptr;
};

} // namespace test
} // namespace kelvo
