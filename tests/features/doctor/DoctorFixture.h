#pragma once

#include "core/safety/OperationLogStore.h"
#include "core/services/KelvoRenderGate.h"
#include "core/services/LiveHostMetrics.h"
#include "core/services/WeatherService.h"
#include "features/doctor/DoctorViewModel.h"
#include "platform/LowPowerMode.h"
#include "state/AppState.h"
#include "support/AsyncWait.h"
#include "support/FakeLocation.h"
#include "support/FakeMetricsSources.h"
#include "support/MoSim.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QSettings>

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace kelvo::test {

// A fixed answer keeps the gate independent of the power settings of the machine running the
// tests.
class SteadyPowerMode : public LowPowerMode
{
public:
    bool isEnabled() const override { return false; }
};

// A Doctor over its own shared state: a sampler with fake readings, a weather service with a
// fake location, an operation log in a fresh folder, and a fixed machine (host, screens, disk,
// kernel values, locale). The engine is the stand-in, found at the home folder's place.
struct DoctorFixture : ::testing::Test
{
    // The order of these members matters: the gate takes the address of the power mode, and the
    // sampler takes the gate and the readings. Members are constructed from top to bottom and
    // destroyed in reverse.
    SteadyPowerMode power;
    KelvoRenderGate gate{&power};
    FakeMetricsSources readings;
    LiveHostMetrics sampler{&gate, readings.sources()};
    // Not owned. The weather service owns the object, so the pointer is valid only as long as that
    // service lives.
    FakeLocation *location = nullptr;
    std::unique_ptr<WeatherService> weather;
    QString logFolder = makeTempDir(QStringLiteral("doctor-log"));
    std::unique_ptr<OperationLogStore> log;
    std::unique_ptr<AppState> state;
    MoSim sim;

    // The fixed machine; tests change these before building rows.
    HostInfo::Version version{14, 5, 0};
    qint64 physicalMemory = 17179869184;
    // 5 hours, 12 minutes and 0.7 seconds, shown as "5h 12m".
    double uptime = 18720.7;
    int processors = 8;
    // The fractions are deliberate: the first screen must show as 1512×982, cut and not rounded.
    QList<DoctorViewModel::Screen> screens{{QRectF(0, 0, 1512.5, 982.9), 2.0},
                                           {QRectF(1512, 0, 2560, 1440), 1.0}};
    std::optional<FileSystemSpace> space = FileSystemSpace{494380000000, 181830000000};
    // The explicit lengths include the closing zero byte, as kernel strings carry it: eight
    // characters and the zero make 9.
    std::map<QString, QByteArray> kernel{
        {QStringLiteral("machdep.cpu.brand_string"), QByteArray("Apple M2\0", 9)},
        {QStringLiteral("hw.model"), QByteArray("Mac14,2\0", 8)}};
    PermissionsHelper::DiskAccess disk = PermissionsHelper::DiskAccess::Unknown;
    bool trusted = false;
    int weatherChecks = 0;
    // Empty means that no engine is found.
    std::optional<QString> engine;
    QDateTime clock = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);

    DoctorFixture()
    {
        // Settings outlive a single test, so they are cleared before the state below can read
        // them.
        QSettings().clear();
        QDir(testHome() + QStringLiteral("/.mo-sim")).removeRecursively();
        sim = MoSim::install();
        engine = sim.path;
        // Readings and model share one start time, so the age of a sample can be worked out.
        readings.now = clock;
        auto fakeLocation = std::make_unique<FakeLocation>();
        // The plain pointer has to be taken before the ownership moves on in the next statement.
        location = fakeLocation.get();
        weather = std::make_unique<WeatherService>(std::move(fakeLocation));
        log =
            std::make_unique<OperationLogStore>(logFolder + QStringLiteral("/operation-log.json"));
        AppState::Services services = AppState::sharedServices();
        services.renderGate = [this]() -> KelvoRenderGate & { return gate; };
        services.metrics = [this]() -> LiveHostMetrics & { return sampler; };
        services.weather = [this]() -> WeatherService & { return *weather; };
        services.operationLog = [this]() -> OperationLogStore & { return *log; };
        // The state finds no engine by itself; the model gets its own resolver from services().
        services.resolveEngine = [] { return std::optional<QString>(); };
        state = std::make_unique<AppState>(services);
        gate.setSampler(&sampler);
    }
    ~DoctorFixture() override { QSettings().clear(); }

    // Most callbacks read the members at the time of the call, so a test may change a member even
    // after creating the model.
    DoctorViewModel::Services services()
    {
        DoctorViewModel::Services s;
        s.resolveEngine = [this] { return QtFuture::makeReadyFuture(engine); };
        s.kernelValue = [this](const QString &name) -> std::optional<QByteArray> {
            const auto found = kernel.find(name);
            return found == kernel.end() ? std::nullopt : std::optional(found->second);
        };
        s.fileSystemSpace = [this](const QString &) { return space; };
        s.screens = [this] { return screens; };
        s.localeName = [] { return QStringLiteral("en_US"); };
        s.diskAccess = [this] { return disk; };
        s.accessibilityTrusted = [this] { return trusted; };
        s.weatherReturnCheck = [this] {
            // Counts the requests as well as passing them on, so tests can tell how often the
            // permissions were read.
            ++weatherChecks;
            weather->checkOnReturn();
        };
        s.keepScreenOn = [] { return false; };
        s.wifiLowLatency = [] { return false; };
        s.feed = [] {
            return std::optional<QUrl>(
                QUrl(QStringLiteral("https://kelvo.example/downloads/release.json")));
        };
        s.bundleVersion = [] { return std::optional<QString>(QStringLiteral("57")); };
        s.now = [this] { return clock; };
        HostInfo host;
        host.operatingSystemVersion = [this] { return version; };
        host.physicalMemory = [this] { return physicalMemory; };
        host.thermalState = [] { return std::optional<HostInfo::ThermalState>(); };
        host.systemUptime = [this] { return uptime; };
        host.activeProcessorCount = [this] { return processors; };
        s.host = host;
        return s;
    }

    // Each call gives a new model over the same shared state.
    std::shared_ptr<DoctorViewModel> model() { return DoctorViewModel::create(*state, services()); }

    // One whole check, waited for.
    static bool check(DoctorViewModel &doctor) { return waitForFuture(doctor.probe(), 60000); }

    // The engine runs the stand-in logged, by their first argument.
    QStringList engineRuns() const
    {
        QStringList runs;
        for (const QJsonValue &run : sim.log()) {
            runs.append(run.toObject().value(QStringLiteral("args")).toArray().at(0).toString());
        }
        return runs;
    }
};

// A section's value under a label, or "(no row)".
inline QString rowValue(const DoctorSection &section, const QString &label)
{
    const QString *value = section.value(label);
    return value ? *value : QStringLiteral("(no row)");
}

// Points into the list that was passed in, so the result lasts only as long as that list stays
// unchanged. Null when no title matches.
inline const DoctorSection *findSection(const QList<DoctorSection> &sections, const QString &title)
{
    for (const DoctorSection &section : sections) {
        if (section.title == title) {
            return &section;
        }
    }
    return nullptr;
}

} // namespace kelvo::test
