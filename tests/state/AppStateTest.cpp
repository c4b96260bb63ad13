/*
 * Exercises AppState, which joins the settings, the lookup of the engine, the theme and the
 * weather. refreshMole starts a lookup off the GUI thread and then a version probe in a child
 * process, and the tests wait for what engineChanged publishes. Newer refreshes must win over
 * older ones, and a destroyed state must not be touched. The weather tests feed readings in
 * directly or through a local HTTP server. Settings and shared services belong to the whole
 * process, so the fixture clears the settings around each of its tests.
 */
#include "state/AppState.h"

#include "core/safety/OperationLogStore.h"
#include "core/safety/WhitelistStore.h"
#include "core/services/KelvoRenderGate.h"
#include "core/services/LiveHostMetrics.h"
#include "core/services/WeatherService.h"
#include "platform/AppActivation.h"

#include "support/AsyncWait.h"
#include "support/LocalHttpServer.h"
#include "support/MoSim.h"
#include "support/QtPrinters.h"
#include "support/TestEnvironment.h"

#include <QElapsedTimer>
#include <QJsonObject>
#include <QSettings>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace kelvo {
namespace {

using Tab = AppState::Tab;

// Lets queued work and child processes finish, to show that nothing more is published.
void settle(int ms)
{
    // The condition is never true, so the call lasts the full time while the wait lets events be
    // handled.
    test::waitUntil([] { return false; }, ms);
}

// Where the stand-in engine is installed.
std::optional<QString> simEngine()
{
    // The path is put together without a look at the disk, so a test has to call installedSim()
    // first for it to lead to something that runs.
    return test::testHome() + QStringLiteral("/.local/bin/mo");
}

// The simulated engine sits in the test home and outlasts a single test. The log and scenario are
// emptied because later tests count runs from zero and expect the default version.
test::MoSim installedSim()
{
    const test::MoSim sim = test::MoSim::install();
    sim.clearLog();
    sim.setScenario({});
    return sim;
}

struct AppStateFixture : ::testing::Test
{
    // Runs before the test body creates a state, which matters for what a state reads once at
    // creation, such as the graph style.
    AppStateFixture() { QSettings().clear(); }
    ~AppStateFixture() override { QSettings().clear(); }

    // The shared services with an engine lookup of the test's choice.
    static AppState::Services servicesResolving(std::function<std::optional<QString>()> resolve)
    {
        // Works on a copy, so the other services stay the shared ones. The lookup is called on
        // another thread, so whatever it captures must be fit for that and must outlive the call.
        AppState::Services services = AppState::sharedServices();
        services.resolveEngine = std::move(resolve);
        return services;
    }
};

TEST_F(AppStateFixture, FirstLaunchStartsFromTheDefaults)
{
    AppState state;
    EXPECT_EQ(state.selectedTab(), Tab::Pulse);
    EXPECT_FALSE(state.requestAI());
    EXPECT_FALSE(state.requestStartup());
    EXPECT_FALSE(state.requestUpdates());
    EXPECT_EQ(state.doctorRun(), 0);
    EXPECT_FALSE(state.showAbout());
    // refreshMole hasn't been called, so nothing is known about the engine, even if one is
    // installed.
    EXPECT_FALSE(state.molePath().has_value());
    EXPECT_FALSE(state.moleVersion().has_value());
    EXPECT_FALSE(state.moleAvailable());
    EXPECT_TRUE(state.themeMode().isAuto());
    EXPECT_EQ(state.resolvedTheme(), WeatherTheme::Clear);
    EXPECT_TRUE(state.isDaytime());
    EXPECT_FALSE(state.conditions().has_value());
    EXPECT_EQ(state.weatherSummary(), QStringLiteral("Checking weather…"));
    EXPECT_FALSE(state.usedFallbackLocation());
    EXPECT_FALSE(state.locationBannerDismissed());
    EXPECT_FALSE(state.hideDockIcon());
    EXPECT_EQ(state.fanPreference(), QStringLiteral("auto"));
    EXPECT_EQ(state.graphStyle(), MetricGraphStyle::Area);
    EXPECT_TRUE(state.stayInMenuBar());
    // The addresses are compared because a state must use the shared objects themselves and not
    // ones of its own.
    EXPECT_EQ(&state.renderGate(), &KelvoRenderGate::shared());
    EXPECT_EQ(&state.metrics(), &LiveHostMetrics::shared());
    EXPECT_EQ(&state.weather(), &WeatherService::shared());
    EXPECT_EQ(&state.whitelist(), &WhitelistStore::shared());
    EXPECT_EQ(&state.operationLog(), &OperationLogStore::shared());
    EXPECT_EQ(&AppState::shared(), &AppState::shared());
}

TEST_F(AppStateFixture, StoredSettingsLiveUnderTheirKeysAndAreReadOnEveryAccess)
{
    AppState state;
    // Created before the settings are changed, so it can show the new values only by reading them
    // again.
    AppState other;
    state.setLocationBannerDismissed(true);
    state.setHideDockIcon(true);
    state.setFanPreference(QStringLiteral("quiet"));
    state.setStayInMenuBar(false);
    state.setGraphStyle(MetricGraphStyle::Gauge);

    QSettings settings;
    EXPECT_TRUE(settings.value("locationBannerDismissed").toBool());
    EXPECT_TRUE(settings.value("hideDockIcon").toBool());
    EXPECT_EQ(settings.value("fanPreference").toString(), QStringLiteral("quiet"));
    EXPECT_FALSE(settings.value("stayInMenuBar").toBool());
    EXPECT_EQ(settings.value("graphStyle").toString(), QStringLiteral("gauge"));

    // Another holder sees a stored setting at once; the graph style is read at creation.
    EXPECT_TRUE(other.hideDockIcon());
    EXPECT_EQ(other.fanPreference(), QStringLiteral("quiet"));
    // Written past both states, straight into the settings, and still seen by the getter.
    settings.setValue("stayInMenuBar", true);
    EXPECT_TRUE(state.stayInMenuBar());
    EXPECT_EQ(AppState().graphStyle(), MetricGraphStyle::Gauge);
}

TEST_F(AppStateFixture, TheSavedGraphStyleIsReadThroughItsOlderNames)
{
    // "bars" and "orbit" are older names for Segments and Gauge. Names that match nothing, such as
    // "sparkles" or the empty one, give Area, the default.
    const std::pair<const char *, MetricGraphStyle> cases[] = {
        {"ring", MetricGraphStyle::Ring},   {"bars", MetricGraphStyle::Segments},
        {"orbit", MetricGraphStyle::Gauge}, {"Area", MetricGraphStyle::Area},
        {"", MetricGraphStyle::Area},       {"sparkles", MetricGraphStyle::Area},
    };
    for (const auto &[stored, style] : cases) {
        QSettings().setValue("graphStyle", QString::fromLatin1(stored));
        EXPECT_EQ(AppState().graphStyle(), style) << stored;
    }
}

TEST(AppStateTab, RawValuesInPillOrder)
{
    const char *raw[] = {"sweep", "optimize", "apps",     "tune",
                         "disk",  "pulse",    "settings", "doctor"};
    // Stops the test when the counts differ, since the loop uses one index for both lists.
    ASSERT_EQ(AppState::allTabs.size(), std::size(raw));
    for (size_t i = 0; i < std::size(raw); ++i) {
        EXPECT_EQ(AppState::rawValue(AppState::allTabs[i]), QString::fromLatin1(raw[i]));
        EXPECT_EQ(AppState::tabFromRawValue(QString::fromLatin1(raw[i])), AppState::allTabs[i]);
    }
    // Names are matched with their case, so "Pulse" is no tab although "pulse" is.
    EXPECT_FALSE(AppState::tabFromRawValue(QStringLiteral("Pulse")).has_value());
    EXPECT_FALSE(AppState::tabFromRawValue(QStringLiteral("quiet")).has_value());
    EXPECT_FALSE(AppState::tabFromRawValue(QString()).has_value());
}

TEST_F(AppStateFixture, TakesTheSharedServicesInOrder)
{
    QStringList order;
    AppState::Services shared = AppState::sharedServices();
    AppState::Services services = shared;
    // Each service notes its name when the state takes it.
    const auto noted = [&order](const char *name, auto take) {
        // The return type is spelled out because a plain lambda would drop a reference and return
        // a copy of the service.
        return [&order, name, take]() -> decltype(take()) {
            order << QString::fromLatin1(name);
            return take();
        };
    };
    services.renderGate = noted("render gate", shared.renderGate);
    services.metrics = noted("live metrics", shared.metrics);
    services.weather = noted("weather", shared.weather);
    services.whitelist = noted("exclusion list", shared.whitelist);
    services.operationLog = noted("operation log", shared.operationLog);
    AppState state(services);
    EXPECT_EQ(order, QStringList({"render gate", "live metrics", "weather", "exclusion list",
                                  "operation log"}));
    EXPECT_EQ(state.metrics().timer(), nullptr); // the sampler stays idle
}

TEST(AppStateVersion, ReadsTheFirstNonEmptyLine)
{
    // The first line with visible text decides, once escape codes and line ends are set aside. In
    // "Mole — the Mac cleaner" there is no number, so the answer is "Installed", although the next
    // line holds 1.2.3. Output without visible text gives no version, and a line of cursor codes
    // alone counts as blank, so 1.50.1 is found on the second line.
    const std::pair<const char *, std::optional<const char *>> cases[] = {
        {"Mole version 1.14.2\n", "1.14.2"},
        {"\x1b[1;32mmo 2.3.1\x1b[0m\nmore\n", "2.3.1"},
        {"\n\n  mo 0.9.0\n", "0.9.0"},
        {"\n\n\n", std::nullopt},
        {"", std::nullopt},
        {"Mole — the Mac cleaner\nversion 1.2.3\n", "Installed"},
        // current releases: Windows line ends, a blank first line, cursor codes
        {"\r\n  \r\nMole version 1.50.0\r\n", "1.50.0"},
        {"\x1b[?25l\n\x1b[1;32mmo 1.50.1\r\x1b[0m\n\x1b[?25h", "1.50.1"},
        {"\r\n \t\r\n", std::nullopt},
    };
    for (const auto &[output, version] : cases) {
        const auto read = AppState::versionFromOutput(QString::fromUtf8(output));
        if (version) {
            EXPECT_EQ(read, QString::fromUtf8(*version)) << output;
        } else {
            EXPECT_FALSE(read.has_value()) << output;
        }
    }
}

TEST_F(AppStateFixture, FindsTheStandInEngineAndProbesItsVersion)
{
    const test::MoSim sim = installedSim();
    sim.setScenario(QJsonObject{{"--version", QJsonObject{{"color", true}}}});
    AppState state; // the real lookup finds it in the home folder
    // The order of publishing: path, version cleared, availability.
    QList<std::tuple<bool, bool, bool>> published;
    // Connected before the refresh, so that the first signal is recorded too. Each signal adds
    // what the getters return at that moment, which shows the order and not just the end result.
    QObject::connect(&state, &AppState::engineChanged, [&] {
        published << std::tuple(state.molePath().has_value(), state.moleVersion().has_value(),
                                state.moleAvailable());
    });

    state.refreshMole();
    // The version is published last, so path and availability are in place once it has a value.
    ASSERT_TRUE(test::waitUntil([&] { return state.moleVersion().has_value(); }));
    EXPECT_EQ(state.molePath(), sim.path);
    EXPECT_TRUE(state.moleAvailable());
    EXPECT_EQ(state.moleVersion(), QStringLiteral("1.14.2"));
    // The path comes first, with the engine not yet available; then it becomes available, still
    // without a version; the probe's answer comes last.
    const QList<std::tuple<bool, bool, bool>> expected = {
        {true, false, false}, {true, false, true}, {true, true, true}};
    EXPECT_EQ(published, expected);

    const QJsonObject run = sim.lastRun();
    EXPECT_EQ(run.value("args").toVariant().toStringList(), QStringList({"--version"}));
}

// The current release ends its version line with "\r\n" after a blank line, in colour.
class AppStateDialectTest
    : public AppStateFixture,
      public ::testing::WithParamInterface<std::pair<const char *, const char *>>
{
};

TEST_P(AppStateDialectTest, ProbesTheStandInsVersion)
{
    const test::MoSim sim = installedSim();
    sim.setScenario(QJsonObject{{"dialect", QString::fromLatin1(GetParam().first)}});
    AppState state;
    state.refreshMole();
    ASSERT_TRUE(test::waitUntil([&] { return state.moleVersion().has_value(); }));
    EXPECT_EQ(state.moleVersion(), QString::fromLatin1(GetParam().second));
}

// The dialect's word also serves as the test's name, where GoogleTest accepts letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Dialects, AppStateDialectTest,
                         ::testing::Values(std::pair("classic", "1.14.2"),
                                           std::pair("current", "1.50.0")),
                         [](const auto &info) { return std::string(info.param.first); });

TEST_F(AppStateFixture, AMissingEngineRunsNothing)
{
    const test::MoSim sim = installedSim();
    // This state finds the engine and probes it, which shows that the setup does log runs.
    // Otherwise the empty log at the end would prove nothing.
    AppState state(servicesResolving(simEngine));
    state.refreshMole();
    ASSERT_TRUE(test::waitUntil([&] { return state.moleVersion().has_value(); }));

    // Set by the lookup on its own thread and read by the waiting test, hence atomic.
    std::atomic<bool> resolved = false;
    AppState missing(servicesResolving([&] {
        resolved = true;
        return std::optional<QString>();
    }));
    // Cleared once the first state has its version, so its run can't turn up in the log
    // afterwards.
    sim.clearLog();
    missing.refreshMole();
    ASSERT_TRUE(test::waitUntil([&] { return resolved.load(); }));
    // The lookup has just returned; a probe started in spite of its empty answer gets time to show
    // in the log.
    settle(200);
    EXPECT_FALSE(missing.molePath().has_value());
    EXPECT_FALSE(missing.moleAvailable());
    EXPECT_FALSE(missing.moleVersion().has_value());
    EXPECT_TRUE(sim.log().isEmpty());
}

TEST_F(AppStateFixture, AFailingProbeLeavesTheVersionUnknownButTheEngineAvailable)
{
    const test::MoSim sim = installedSim();
    sim.setScenario(QJsonObject{{"--version", QJsonObject{{"exit", 2}, {"stderr", "broken"}}}});
    AppState state(servicesResolving(simEngine));
    state.refreshMole();
    // The log entry shows that the probe has started, not that it has ended, so the failure gets
    // time to arrive before the checks.
    ASSERT_TRUE(test::waitUntil([&] { return sim.log().size() == 1; }));
    settle(300);
    // Availability rests on the lookup alone; exit code 2 from the probe takes away just the
    // version.
    EXPECT_TRUE(state.moleAvailable());
    EXPECT_FALSE(state.moleVersion().has_value());
}

TEST_F(AppStateFixture, TheLookupDoesNotBlockTheGuiThread)
{
    const test::MoSim sim = installedSim();
    AppState state(servicesResolving([] {
        QThread::msleep(800); // like the search that the lookup falls back to
        return simEngine();
    }));
    QElapsedTimer timer;
    timer.start();
    state.refreshMole();
    // If the lookup ran inside refreshMole, the call would take at least the 800 ms it sleeps,
    // well above this limit.
    EXPECT_LT(timer.elapsed(), 300);
    EXPECT_FALSE(state.moleAvailable());
    ASSERT_TRUE(test::waitUntil([&] { return state.moleVersion().has_value(); }));
    EXPECT_TRUE(state.moleAvailable());
}

TEST_F(AppStateFixture, AProbeOvertakenByANewerRefreshIsDropped)
{
    const test::MoSim sim = installedSim();
    // The slow probe leaves room for a second refresh while it is still running.
    sim.setScenario(QJsonObject{{"--version", QJsonObject{{"delay", 1.0}}}});
    const QString other =
        test::writeScript(test::makeTempDir("engine") + "/mo", "echo 'mo 9.9.9'\n");
    std::atomic<int> calls = 0;
    // The first lookup gives the simulated engine, later ones the script that answers 9.9.9, so
    // the version tells which refresh it came from.
    AppState state(servicesResolving(
        [&]() -> std::optional<QString> { return ++calls == 1 ? simEngine() : other; }));

    state.refreshMole();
    ASSERT_TRUE(test::waitUntil([&] { return sim.log().size() == 1; })); // the slow probe runs
    EXPECT_EQ(state.molePath(), sim.path);
    state.refreshMole();
    ASSERT_TRUE(test::waitUntil([&] { return state.moleVersion().has_value(); }));
    EXPECT_EQ(state.molePath(), other);
    EXPECT_EQ(state.moleVersion(), QStringLiteral("9.9.9"));

    // Waits past the one-second delay of the first probe. Its late answer must replace neither the
    // version nor the path of the newer refresh.
    settle(1500); // the first probe has ended by now
    EXPECT_EQ(state.moleVersion(), QStringLiteral("9.9.9"));
    EXPECT_EQ(state.molePath(), other);
}

TEST_F(AppStateFixture, AnOvertakenLookupIsNotPublished)
{
    std::atomic<int> calls = 0;
    AppState state(servicesResolving([&]() -> std::optional<QString> {
        // The first lookup is slow and finds a path, the second returns at once with none. A path
        // in the state would therefore have come from the overtaken lookup.
        if (++calls == 1) {
            QThread::msleep(500);
            return QStringLiteral("/nonexistent/slow/mo");
        }
        return std::nullopt;
    }));
    state.refreshMole();
    // The slow lookup must be the first one under way, or the newer refresh could draw it.
    ASSERT_TRUE(test::waitUntil([&] { return calls == 1; }));
    state.refreshMole();
    ASSERT_TRUE(test::waitUntil([&] { return calls == 2; }));
    // Longer than the 500 ms of the slow lookup, so its answer has come in by the time of the
    // checks.
    settle(800);
    EXPECT_FALSE(state.molePath().has_value());
    EXPECT_FALSE(state.moleAvailable());
}

TEST_F(AppStateFixture, AStateGoneBeforeItsLookupOrProbeEndsIsLeftAlone)
{
    const test::MoSim sim = installedSim();
    sim.setScenario(QJsonObject{{"--version", QJsonObject{{"delay", 0.5}}}});

    // Gone while the lookup still runs.
    std::atomic<bool> released = false;
    // The lookup holds references to these two flags and outlives the state, so the test waits for
    // returned before it goes on.
    std::atomic<bool> returned = false;
    auto state = std::make_unique<AppState>(servicesResolving([&] {
        // The limit keeps the lookup's thread from spinning forever if the test stops before it
        // sets released.
        QDeadlineTimer deadline(10000);
        while (!released && !deadline.hasExpired()) {
            QThread::msleep(2);
        }
        returned = true;
        return simEngine();
    }));
    state->refreshMole();
    // The lookup is still waiting for released, which is set on the next line. A destructor that
    // waited for the lookup would be stuck here until the ten seconds are over.
    state.reset();
    released = true;
    ASSERT_TRUE(test::waitUntil([&] { return returned.load(); }));
    settle(200);
    EXPECT_TRUE(sim.log().isEmpty()); // nothing went on to probe for a state that is gone

    // Gone while the version probe still runs.
    state = std::make_unique<AppState>(servicesResolving(simEngine));
    state->refreshMole();
    // Makes sure that the child process is running, so the state goes away during the probe and
    // not during the lookup.
    ASSERT_TRUE(test::waitUntil([&] { return sim.log().size() == 1; }));
    state.reset();
    // The probe takes half a second, so its end falls into this wait. The test passes if handling
    // that end doesn't reach into the destroyed state.
    settle(900); // the probe ends meanwhile, with no one to tell
}

// Makes a snapshot that doesn't come from the fallback location. The code comes before the
// temperature here but after it in the snapshot, so most cases can leave the temperature out.
WeatherSnapshot reading(WeatherTheme theme, bool day, std::optional<int> code,
                        std::optional<double> temperature = std::nullopt)
{
    return WeatherSnapshot{theme, day,         QStringLiteral("Local weather · test"),
                           false, temperature, code};
}

TEST_F(AppStateFixture, AReadingChangesTheThemeOnlyInTheAutomaticMode)
{
    AppState state;
    state.applyWeather(reading(WeatherTheme::Rain, false, 61, 8.0));
    EXPECT_EQ(state.resolvedTheme(), WeatherTheme::Rain);
    EXPECT_FALSE(state.isDaytime());
    EXPECT_EQ(state.weatherSummary(), QStringLiteral("Local weather · test"));

    state.setManualTheme(WeatherTheme::Autumn);
    WeatherSnapshot ip{
        WeatherTheme::Storm, true, QStringLiteral("Approximate IP weather · Storm"), true,
        std::nullopt,        95};
    // With a manual theme the reading is still taken in: conditions, daylight, fallback flag and
    // summary all change, and the theme alone stays Autumn.
    state.applyWeather(ip);
    EXPECT_EQ(state.resolvedTheme(), WeatherTheme::Autumn);
    EXPECT_EQ(state.themeMode(), WeatherThemeMode::manual(WeatherTheme::Autumn));
    EXPECT_EQ(state.conditions(), ip);
    EXPECT_TRUE(state.isDaytime());
    EXPECT_TRUE(state.usedFallbackLocation());
    EXPECT_EQ(state.weatherSummary(), QStringLiteral("Approximate IP weather · Storm"));
}

struct SceneCase
{
    bool automatic;
    // The theme to set by hand in a manual case. In an automatic one it is the theme expected from
    // the reading, or the starting theme if there is no reading.
    WeatherTheme theme;
    std::optional<WeatherSnapshot> conditions;
    const char *caption;
    const char *symbol;
};

// GoogleTest calls this to describe a parameter, which would otherwise be printed as raw bytes.
void PrintTo(const SceneCase &c, std::ostream *os)
{
    *os << (c.automatic ? "auto " : "manual ") << WeatherThemes::rawValue(c.theme).toStdString()
        << " -> " << c.caption;
}

class SceneTest : public AppStateFixture, public ::testing::WithParamInterface<SceneCase>
{
};

TEST_P(SceneTest, CaptionAndSymbol)
{
    const SceneCase &c = GetParam();
    AppState state;
    if (c.conditions) {
        state.applyWeather(*c.conditions);
    }
    // The manual theme is set after the reading is applied, so these cases also show what a
    // reading leaves behind for caption and symbol.
    if (!c.automatic) {
        state.setManualTheme(c.theme);
    } else if (!c.conditions) {
        // Nothing sets the theme in this case, so the row has to name the default one or its
        // caption would be checked against the wrong scene.
        ASSERT_EQ(state.resolvedTheme(), c.theme);
    }
    EXPECT_EQ(state.sceneName(), QString::fromUtf8(c.caption));
    EXPECT_EQ(state.sceneSymbol(), QString::fromUtf8(c.symbol));
}

using T = WeatherTheme;
// Some rows sit at the edges of the temperature wording: on a clear day 5.0 is plain and 4.9 is
// cold, and on a clear night 22.0 is plain and 22.5 is warm. Code 45 gives the fog symbol even
// under a Storm theme. Without a code the caption falls back to day or night in local time. A
// manual theme is captioned by its bare name and ignores the code, but night still shows: Cloudy
// gets the moon symbol.
INSTANTIATE_TEST_SUITE_P(
    AppState, SceneTest,
    ::testing::Values(
        SceneCase{true, T::Cloudy, reading(T::Cloudy, false, 45), "Night mountain fog",
                  "cloud.fog.fill"},
        SceneCase{true, T::Clear, reading(T::Clear, false, 0), "Clear night", "moon.stars.fill"},
        SceneCase{true, T::Clear, reading(T::Clear, true, 0, 5.0), "Clear mountain sky",
                  "sun.max.fill"},
        SceneCase{true, T::Clear, reading(T::Clear, false, 0, 22.0), "Clear night",
                  "moon.stars.fill"},
        SceneCase{true, T::Clear, reading(T::Clear, true, 0, 4.9), "Cold mountain air",
                  "sun.max.fill"},
        SceneCase{true, T::Clear, reading(T::Clear, false, 0, -3.0), "Chilly night air",
                  "moon.stars.fill"},
        SceneCase{true, T::Clear, reading(T::Clear, false, 0, 22.5), "Warm clear night",
                  "moon.stars.fill"},
        SceneCase{true, T::Clear, reading(T::Clear, true, 1, 30.0), "Mostly clear sky",
                  "sun.max.fill"},
        SceneCase{true, T::Clear, reading(T::Clear, false, 1), "Mostly clear night",
                  "moon.stars.fill"},
        SceneCase{true, T::Cloudy, reading(T::Cloudy, true, 2), "Partly cloudy", "cloud.fill"},
        SceneCase{true, T::Cloudy, reading(T::Cloudy, false, 2), "Partly cloudy night",
                  "cloud.moon.fill"},
        SceneCase{true, T::Cloudy, reading(T::Cloudy, true, 48), "Mountain fog", "cloud.fog.fill"},
        SceneCase{true, T::Cloudy, reading(T::Cloudy, true, 3, 2.0), "Cold overcast ridge",
                  "cloud.fill"},
        SceneCase{true, T::Cloudy, reading(T::Cloudy, false, 3, 2.0), "Cold overcast night",
                  "cloud.moon.fill"},
        SceneCase{true, T::Cloudy, reading(T::Cloudy, true, 3), "Overcast mountains", "cloud.fill"},
        SceneCase{true, T::Cloudy, reading(T::Cloudy, false, 3), "Cloudy night highlands",
                  "cloud.moon.fill"},
        SceneCase{true, T::Rain, reading(T::Rain, true, 61), "Rain in the valley",
                  "cloud.rain.fill"},
        SceneCase{true, T::Rain, reading(T::Rain, false, 80), "Night rain in the valley",
                  "cloud.rain.fill"},
        SceneCase{true, T::Winter, reading(T::Winter, true, 66), "Freezing rain on the ridge",
                  "snowflake"},
        SceneCase{true, T::Winter, reading(T::Winter, false, 57), "Freezing rain at night",
                  "snowflake"},
        SceneCase{true, T::Winter, reading(T::Winter, true, 71), "Snowy mountains", "snowflake"},
        SceneCase{true, T::Winter, reading(T::Winter, false, 73), "Snow under night sky",
                  "snowflake"},
        SceneCase{true, T::Autumn, reading(T::Autumn, true, 2, 15.0), "Autumn on the slopes",
                  "leaf.fill"},
        SceneCase{true, T::Autumn, reading(T::Autumn, false, 1, 15.0), "Autumn night slopes",
                  "leaf.fill"},
        SceneCase{true, T::Storm, reading(T::Storm, true, 45), "Thunderstorm over the ridge",
                  "cloud.fog.fill"},
        SceneCase{true, T::Storm, reading(T::Storm, false, 45), "Night thunderstorm",
                  "cloud.fog.fill"},
        SceneCase{true, T::Storm, reading(T::Storm, false, 95), "Night thunderstorm",
                  "cloud.bolt.rain.fill"},
        SceneCase{true, T::Clear, std::nullopt, "Day · Local time", "sun.max.fill"},
        SceneCase{true, T::Clear, reading(T::Clear, false, std::nullopt), "Night · Local time",
                  "moon.stars.fill"},
        SceneCase{false, T::Winter, reading(T::Clear, false, 0), "Winter", "snowflake"},
        SceneCase{false, T::Cloudy, reading(T::Clear, false, 45), "Cloudy", "cloud.moon.fill"},
        SceneCase{false, T::Storm, std::nullopt, "Storm", "cloud.bolt.rain.fill"},
        SceneCase{false, T::Autumn, reading(T::Clear, true, 0), "Autumn", "leaf.fill"}));

// One local server plays both services: the lookup of the location by address and the forecast.
// The settings lead the weather service to it, so it must be created before the state is
// bootstrapped.
struct WeatherServer
{
    test::LocalHttpServer server;
    explicit WeatherServer(const QByteArray &forecast)
    {
        server.route("/json/", test::LocalHttpServer::Response::json(
                                   R"({"latitude": 46.02, "longitude": 7.75})"));
        server.route("/v1/forecast", test::LocalHttpServer::Response::json(forecast));
        QSettings settings;
        settings.setValue(WeatherService::kForecastAddressKey, server.url().toString());
        settings.setValue(WeatherService::kGeolocationAddressKey, server.url().toString());
        // Opts in to the approximate location, which is how these tests get a reading without a
        // position from the system.
        settings.setValue(WeatherService::kIPOptInKey, true);
    }
};

TEST_F(AppStateFixture, BootstrapFollowsTheWeatherIntoTheTheme)
{
    WeatherServer weather(R"({"current":{"weather_code":95,"temperature_2m":19.6,"is_day":0}})");
    // Has to be on disk before bootstrap, which loads the list. The line end after the path must
    // not become an empty second entry.
    test::writeFile(WhitelistStore::defaultFilePath(), "/Users/me/Keep\n");
    QSettings().setValue("hideDockIcon", true);
    // Starts from the opposite policy, so that Accessory afterwards can only have come from
    // bootstrap applying hideDockIcon.
    AppActivation::shared().setPolicy(ActivationPolicy::Regular);

    AppState &state = AppState::shared();
    state.weather().setApproximate(true); // as the stored opt-in, also when the service exists
    state.bootstrap();
    EXPECT_EQ(AppActivation::shared().policy(), ActivationPolicy::Accessory);
    EXPECT_EQ(state.whitelist().entries(), QStringList({"/Users/me/Keep"}));

    ASSERT_TRUE(test::waitUntil([&] { return state.conditions().has_value(); }));
    EXPECT_EQ(state.resolvedTheme(), WeatherTheme::Storm);
    EXPECT_FALSE(state.isDaytime());
    EXPECT_TRUE(state.usedFallbackLocation());
    // 19.6 is rounded to 20, code 95 becomes Storm, and is_day 0 gives the night scene below.
    EXPECT_EQ(state.weatherSummary(), QStringLiteral("Approximate IP weather · 20°C · Storm"));
    EXPECT_EQ(state.sceneName(), QStringLiteral("Night thunderstorm"));
    EXPECT_EQ(state.sceneSymbol(), QStringLiteral("cloud.bolt.rain.fill"));
    ASSERT_FALSE(weather.server.requests().isEmpty());
    // The location is asked for first, since the forecast needs its coordinates.
    EXPECT_EQ(weather.server.requests().first().path, QStringLiteral("/json/"));
}

TEST_F(AppStateFixture, BackToTheAutomaticThemeFetchesAfresh)
{
    WeatherServer weather(R"({"current":{"weather_code":71,"temperature_2m":-4,"is_day":1}})");
    QSettings().setValue("hideDockIcon", false);
    // The reverse of the test before: the app starts without a dock icon, and bootstrap has to
    // bring it back.
    AppActivation::shared().setPolicy(ActivationPolicy::Accessory);
    AppState state;
    state.weather().setApproximate(true);
    state.bootstrap();
    EXPECT_EQ(AppActivation::shared().policy(), ActivationPolicy::Regular);
    ASSERT_TRUE(test::waitUntil([&] { return state.conditions().has_value(); }));
    // Later checks expect to come back to this theme, so the test stops here if code 71 didn't
    // lead to Winter.
    ASSERT_EQ(state.resolvedTheme(), WeatherTheme::Winter);

    state.setManualTheme(WeatherTheme::Rain);
    EXPECT_EQ(state.resolvedTheme(), WeatherTheme::Rain);
    // Counted after the manual theme is set, so that the comparison below covers the fetch started
    // by the return to automatic.
    const int before = weather.server.requestCount("/v1/forecast");

    state.setAutoTheme();
    EXPECT_TRUE(state.themeMode().isAuto());
    // Checked before any waiting, so the theme can't come from the new fetch.
    EXPECT_EQ(state.resolvedTheme(), WeatherTheme::Winter); // the service's last theme at once
    // Waits for exactly one more forecast request; a count that jumped past it would let the wait
    // run out and fail.
    ASSERT_TRUE(
        test::waitUntil([&] { return weather.server.requestCount("/v1/forecast") == before + 1; }));
}

} // namespace
} // namespace kelvo
