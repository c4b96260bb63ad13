#include "features/doctor/DoctorFixture.h"

#include <QJsonArray>
#include <QSignalSpy>

#include <sys/utsname.h>

namespace kelvo {
namespace {

using test::DoctorFixture;
using test::findSection;
using test::rowValue;

// The text a row shows when there is no value. The helpers below return other texts for a missing
// section or row, so a missing one cannot pass for an empty reading.
const QString kDash = QStringLiteral("—");

// A missing section becomes a marker text instead of a null access, so the comparison in the test
// fails with a readable message.
QString configuration(const DoctorViewModel &doctor, const QString &label)
{
    const DoctorSection *section = findSection(doctor.sections(), QStringLiteral("Configuration"));
    return section ? rowValue(*section, label) : QStringLiteral("(no section)");
}

QString security(const DoctorViewModel &doctor, const QString &label)
{
    const DoctorSection *section = findSection(doctor.sections(), QStringLiteral("Security"));
    return section ? rowValue(*section, label) : QStringLiteral("(no section)");
}

QString sessions(const DoctorViewModel &doctor)
{
    const DoctorSection *section = findSection(doctor.sections(), QStringLiteral("Kelvo runtime"));
    return section ? rowValue(*section, QStringLiteral("Engine history sessions"))
                   : QStringLiteral("(no section)");
}

TEST_F(DoctorFixture, CheckPublishesSixSectionsAtOnceAfterThreeRunsInOrder)
{
    const auto doctor = model();
    QSignalSpy changes(doctor.get(), &DoctorViewModel::changed);
    const QFuture<void> running = doctor->probe();
    EXPECT_TRUE(doctor->busy());
    // Nothing is published piecemeal: while the check runs, the list stays as it was, here still
    // empty.
    EXPECT_TRUE(doctor->sections().isEmpty());
    ASSERT_TRUE(test::waitForFuture(running, 60000));
    EXPECT_FALSE(doctor->busy());
    // The time comes from the fixture's fixed clock, so it can be compared exactly.
    EXPECT_EQ(doctor->checked(), clock);
    EXPECT_EQ(changes.size(), 2); // busy on; then the report, the time and busy off together

    QStringList titles;
    QStringList symbols;
    QList<qsizetype> sizes;
    for (const DoctorSection &section : doctor->sections()) {
        titles << section.title;
        symbols << section.symbol;
        sizes << section.rows.size();
    }
    EXPECT_EQ(titles, (QStringList{"Environment", "System", "Permissions", "Configuration",
                                   "Security", "Kelvo runtime"}));
    EXPECT_EQ(symbols, (QStringList{"laptopcomputer", "gauge.with.needle", "lock.fill", "gearshape",
                                    "checkmark.shield", "shippingbox"}));
    // Row counts in the order of the titles above. Adding a row to a section means changing its
    // number here.
    EXPECT_EQ(sizes, (QList<qsizetype>{7, 15, 3, 10, 4, 4}));
    EXPECT_EQ(engineRuns(), (QStringList{"--version", "--help", "history"}));
    EXPECT_EQ(readings.statusRuns, 1); // one sampler reading beside them
    EXPECT_EQ(configuration(*doctor, "Kelvo engine"), "Installed");
    EXPECT_EQ(configuration(*doctor, "Command check"), "Responding");
    EXPECT_EQ(configuration(*doctor, "AI cleanup"), "Available in Sweep");
    // Only the start is compared; the first line is the version and the engine's further lines
    // follow it.
    EXPECT_TRUE(configuration(*doctor, "Engine version").startsWith("1.14.2\nKernel: "));
    EXPECT_EQ(security(*doctor, "SIP"), kDash); // the stand-in prints none by default
    EXPECT_EQ(sessions(*doctor), "0");
    EXPECT_TRUE(doctor->report().startsWith("ENVIRONMENT\nmacOS: 14.5\nChip: Apple M2\n"));
}

TEST_F(DoctorFixture, VersionLinesGiveTheVersionTextAndSip)
{
    struct Case
    {
        const char *name;
        QJsonObject scenario;
        QString version;
        QString sip;
    };
    const auto printing = [](const QString &text) {
        return QJsonObject{{"--version", QJsonObject{{"stdout", text}}}};
    };
    // The first line gives the version, or "Installed" when it holds no number. Known keys such as
    // Kernel and Shell are kept below it, while SIP moves to the Security section. Keys must match
    // exactly from the start of the line, so an indented "Kernel", a lower-case "kernel" and
    // "Shells" all drop out. Of two SIP lines the later counts, even when empty, which gives an
    // empty text and not the dash. A failing exit code discards the output however good it looks.
    const Case cases[] = {
        {"bold codes", printing("\x1b[1mVersion 1.2.3\x1b[0m\n"), "1.2.3", kDash},
        {"extra lines", printing("Version 1.2.3\nKernel: Darwin 23.5\nSIP: enabled\nShell: zsh\n"),
         "1.2.3\nKernel: Darwin 23.5\nShell: zsh", "enabled"},
        {"no number", printing("Engine ready\nInstall: Homebrew\n"), "Installed\nInstall: Homebrew",
         kDash},
        {"keys compared exactly",
         printing("Version 1.2.3\n  Kernel: x\nkernel: x\nShells: bash\nSIP: on\nSIP:\n"), "1.2.3",
         ""},
        {"SIP with tabs", printing("v2.0.1\nSIP:\t disabled \t\n"), "2.0.1", "disabled"},
        {"no output", printing(""), kDash, kDash},
        {"run fails",
         QJsonObject{
             {"--version", QJsonObject{{"stdout", "Version 1.2.3\nSIP: on\n"}, {"exit", 1}}}},
         kDash, kDash},
        {"current dialect",
         QJsonObject{{"dialect", "current"},
                     {"--version", QJsonObject{{"kernel", "Darwin 23.5"},
                                               {"sip", "enabled"},
                                               {"shell", "zsh"},
                                               {"install", "Homebrew"}}}},
         "1.50.0\nKernel: Darwin 23.5\nInstall: Homebrew\nShell: zsh", "enabled"},
    };
    for (const Case &c : cases) {
        sim.setScenario(c.scenario);
        // A new model for each case, so no row of an earlier scenario can remain.
        const auto doctor = model();
        ASSERT_TRUE(check(*doctor)) << c.name;
        EXPECT_EQ(configuration(*doctor, "Engine version"), c.version) << c.name;
        EXPECT_EQ(security(*doctor, "SIP"), c.sip) << c.name;
    }
}

TEST_F(DoctorFixture, CommandCheckAndHistorySessions)
{
    struct Case
    {
        const char *name;
        QJsonObject scenario;
        QString commandCheck;
        QString sessions;
    };
    // For the command check only the exit code matters: empty help output still counts as
    // responding. For the history the length of the "sessions" array is shown whatever it holds,
    // so [1, 2] gives 2. Any other shape, text that is not JSON or a failed run gives the dash,
    // without touching the command check.
    const Case cases[] = {
        {"help fails", QJsonObject{{"--help", QJsonObject{{"exit", 1}}}}, "Unavailable", "0"},
        {"help prints nothing", QJsonObject{{"--help", QJsonObject{{"stdout", ""}}}}, "Responding",
         "0"},
        {"two sessions",
         QJsonObject{
             {"history", QJsonObject{{"document", QJsonObject{{"sessions", QJsonArray{1, 2}}}}}}},
         "Responding", "2"},
        {"sessions an object",
         QJsonObject{
             {"history", QJsonObject{{"document", QJsonObject{{"sessions", QJsonObject{}}}}}}},
         "Responding", kDash},
        {"no sessions key",
         QJsonObject{{"history", QJsonObject{{"document", QJsonObject{{"other", 1}}}}}},
         "Responding", kDash},
        {"not JSON", QJsonObject{{"history", QJsonObject{{"stdout", "sessions: 3\n"}}}},
         "Responding", kDash},
        {"top level an array", QJsonObject{{"history", QJsonObject{{"stdout", "[1]"}}}},
         "Responding", kDash},
        {"history fails", QJsonObject{{"history", QJsonObject{{"exit", 4}}}}, "Responding", kDash},
    };
    for (const Case &c : cases) {
        sim.setScenario(c.scenario);
        const auto doctor = model();
        ASSERT_TRUE(check(*doctor)) << c.name;
        EXPECT_EQ(configuration(*doctor, "Command check"), c.commandCheck) << c.name;
        EXPECT_EQ(sessions(*doctor), c.sessions) << c.name;
    }
}

TEST_F(DoctorFixture, MissingEngineStartsNoProcessAndStillReports)
{
    // The resolver reads this member when it is called, so clearing it before the check is enough
    // to make the engine missing.
    engine.reset();
    const auto doctor = model();
    ASSERT_TRUE(check(*doctor));
    // An empty log proves that no engine process was started. The six sections below show that the
    // rest of the report does not depend on it.
    EXPECT_TRUE(sim.log().isEmpty());
    ASSERT_EQ(doctor->sections().size(), 6);
    EXPECT_EQ(configuration(*doctor, "Kelvo engine"), "Not found");
    EXPECT_EQ(configuration(*doctor, "AI cleanup"), "Unavailable");
    EXPECT_EQ(configuration(*doctor, "Engine version"), kDash);
    EXPECT_EQ(configuration(*doctor, "Command check"), kDash);
    EXPECT_EQ(security(*doctor, "SIP"), kDash);
    EXPECT_EQ(sessions(*doctor), kDash);
    EXPECT_TRUE(doctor->checked());
}

TEST_F(DoctorFixture, SecondProbeDuringACheckIsIgnored)
{
    // The delay keeps the first check busy in its first engine run while the second call arrives.
    sim.setScenario(QJsonObject{{"--version", QJsonObject{{"delay", 0.3}}}});
    const auto doctor = model();
    const QFuture<void> first = doctor->probe();
    const QFuture<void> second = doctor->probe();
    // The ignored call returns a future that is already finished, so its caller does not wait for
    // the check in progress.
    EXPECT_TRUE(second.isFinished());
    EXPECT_TRUE(doctor->busy());
    ASSERT_TRUE(test::waitForFuture(first, 60000));
    // One set of runs and one sampler reading: the second call was neither queued nor merged into
    // extra work.
    EXPECT_EQ(engineRuns(), (QStringList{"--version", "--help", "history"}));
    EXPECT_EQ(readings.statusRuns, 1);
}

TEST_F(DoctorFixture, CheckEndsWhenNobodyHoldsTheModel)
{
    sim.setScenario(QJsonObject{{"--help", QJsonObject{{"delay", 0.3}}}});
    auto doctor = model();
    // A weak pointer watches the model without keeping it alive.
    const std::weak_ptr<DoctorViewModel> watched = doctor;
    const QFuture<void> running = doctor->probe();
    doctor.reset();
    // The test has let go of its own reference, so from here the running check is what keeps the
    // model alive.
    EXPECT_FALSE(watched.expired());
    ASSERT_TRUE(test::waitForFuture(running, 60000));
    EXPECT_EQ(engineRuns(), (QStringList{"--version", "--help", "history"}));
    // Polled instead of checked at once, since the last reference may be released a little after
    // the future finishes.
    EXPECT_TRUE(test::waitUntil([&] { return watched.expired(); }));
}

TEST_F(DoctorFixture, SnapshotOfTheSamplersPassFillsTheSystemRows)
{
    StatusSnapshot status;
    status.cpu = CPUBlock{};
    // 12.25 is exact in binary and lies midway between two shown values; the tie goes to the even
    // digit, hence 12.2% below.
    status.cpu->usage = 12.25;
    readings.status = status;
    readings.processes = {ProcessBlock{7, std::nullopt, QStringLiteral("kelvo"), std::nullopt, 4.0,
                                       std::nullopt, std::nullopt}};
    const auto doctor = model();
    ASSERT_TRUE(check(*doctor));
    const DoctorSection *system = findSection(doctor->sections(), QStringLiteral("System"));
    ASSERT_TRUE(system);
    EXPECT_EQ(rowValue(*system, "CPU"), "12.2%");
    EXPECT_EQ(rowValue(*system, "Top processes"), "kelvo 4.0%");

    // A failed reading leaves the snapshot rows at their fallbacks.
    readings.status.reset();
    ASSERT_TRUE(check(*doctor));
    // The second check published a new list, so the section is looked up again instead of reusing
    // the old pointer.
    system = findSection(doctor->sections(), QStringLiteral("System"));
    EXPECT_EQ(rowValue(*system, "CPU"), kDash);
    EXPECT_EQ(rowValue(*system, "Top processes"), kDash);
    // One reading for each check, the failed one included.
    EXPECT_EQ(readings.statusRuns, 2);
}

TEST_F(DoctorFixture, PermissionRefreshReplacesOnlyAChangedPermissionsSection)
{
    const auto doctor = model();
    QSignalSpy changes(doctor.get(), &DoctorViewModel::changed);
    // With no report yet there is no section to replace, so even the weather service is left
    // alone.
    doctor->refreshPermissions(); // before any check: nothing at all
    EXPECT_EQ(weatherChecks, 0);
    EXPECT_EQ(changes.size(), 0);

    ASSERT_TRUE(check(*doctor));
    // A copy, so that later refreshes cannot change what they are compared with.
    const QList<DoctorSection> before = doctor->sections();
    // Drops the signals of the check itself; the counts below belong to the refreshes only.
    changes.clear();
    doctor->refreshPermissions();
    EXPECT_EQ(changes.size(), 0); // nothing changed, nothing published
    // One from the check and one from the refresh: the permissions are read again even when the
    // result is the same.
    EXPECT_EQ(weatherChecks, 2);

    trusted = true;
    doctor->refreshPermissions();
    EXPECT_EQ(changes.size(), 1);
    const QList<DoctorSection> after = doctor->sections();
    ASSERT_EQ(after.size(), 6);
    for (qsizetype i = 0; i < 6; ++i) {
        // Index 2 is the Permissions section in the published order. The others must stay equal
        // row for row, since a refresh does not read them again.
        if (i == 2) {
            EXPECT_EQ(rowValue(after[i], "Accessibility"), "Granted");
            EXPECT_NE(after[i], before[i]);
        } else {
            EXPECT_EQ(after[i], before[i]) << before[i].title.toStdString();
        }
    }
    location->status = LocationAuthorization::Denied;
    doctor->refreshPermissions();
    EXPECT_EQ(changes.size(), 2);
    EXPECT_EQ(rowValue(doctor->sections()[2], "Location (weather)"),
              "Denied or Location Services off");
}

// The whole road on this machine: the real sampler asks the stand-in for its status report and
// reads this machine; the engine runs are the stand-in's.
TEST_F(DoctorFixture, CheckOfThisMachineAgainstTheStandIn)
{
    // Built on the gate alone, without the fake readings. It is declared before the state and the
    // model that refer to it, so it is destroyed after them.
    LiveHostMetrics live(&gate);
    AppState::Services shared = AppState::sharedServices();
    shared.renderGate = [this]() -> KelvoRenderGate & { return gate; };
    shared.metrics = [&live]() -> LiveHostMetrics & { return live; };
    shared.weather = [this]() -> WeatherService & { return *weather; };
    shared.operationLog = [this]() -> OperationLogStore & { return *log; };
    AppState machine(shared);
    // Everything else stays at its default, so the host, kernel and screen values come from this
    // machine.
    DoctorViewModel::Services services;
    services.weatherReturnCheck = [this] { weather->checkOnReturn(); };
    const auto doctor = DoctorViewModel::create(machine, services);
    ASSERT_TRUE(check(*doctor));

    const QString report = doctor->report();
    // Sections are separated by an empty line and none of the values may contain one, so the split
    // gives one block for each section.
    const QStringList blocks = report.split(QStringLiteral("\n\n"));
    ASSERT_EQ(blocks.size(), 6) << report.toStdString();
    const QStringList heads{"ENVIRONMENT",   "SYSTEM",   "PERMISSIONS",
                            "CONFIGURATION", "SECURITY", "KELVO RUNTIME"};
    for (qsizetype i = 0; i < 6; ++i) {
        EXPECT_TRUE(blocks[i].startsWith(heads[i] + "\n")) << blocks[i].toStdString();
    }
    // Asks the system directly, so the expected kernel row is right on whatever machine runs the
    // test.
    struct utsname names;
    ASSERT_EQ(::uname(&names), 0);
    EXPECT_TRUE(report.contains(
        QStringLiteral("\nKernel: %1 %2\n")
            .arg(QString::fromLocal8Bit(names.sysname), QString::fromLocal8Bit(names.release))));
    EXPECT_TRUE(report.contains("\nAccessibility: Not granted\n"));
    EXPECT_TRUE(report.contains("\nSandboxed: —\n"));
    EXPECT_TRUE(report.contains("\nBundle: app.kelvo.mac\n"));
    EXPECT_TRUE(report.contains("\nCommand check: Responding\n"));
    // Comparing the end also shows that the report has no trailing line feed.
    EXPECT_TRUE(report.endsWith("\nEngine history sessions: 0"));
    const DoctorSection *system = findSection(doctor->sections(), QStringLiteral("System"));
    ASSERT_TRUE(system);
    // These values vary from machine to machine, so the test only requires that there is a
    // reading.
    EXPECT_NE(rowValue(*system, "CPU"), kDash); // the stand-in reports this machine's load
    EXPECT_NE(rowValue(*system, "Disk /"), kDash);
    EXPECT_TRUE(rowValue(*system, "Load avg").endsWith(" cores)"));
}

} // namespace
} // namespace kelvo
