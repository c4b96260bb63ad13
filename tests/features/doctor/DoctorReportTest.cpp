/*
 * Checks the Doctor's rows one section at a time, mostly without running a whole check. The plain
 * tests cover the text helpers that join parts, decode kernel bytes and assemble the report. The
 * fixture tests set the machine's values, hand a snapshot or engine facts to the method that
 * builds a section, and compare its rows. Many cases decide which source wins when several could
 * answer, and what a row shows when none does.
 */
#include "features/doctor/DoctorFixture.h"

#include "core/cli/EngineDisplay.h"

#include <QFile>

namespace kelvo {
namespace {

using test::DoctorFixture;
using test::rowValue;

// What a row shows when no source has a value; several cases below set it apart from an empty
// text.
const QString kDash = QStringLiteral("—");

TEST(DoctorTextTest, JoinDropsAbsentAndEmptyParts)
{
    struct Case
    {
        QList<std::optional<QString>> parts;
        QString separator;
        QString joined;
    };
    // Absent and empty parts vanish together with their separator, and only when nothing remains
    // does the dash appear. A part that contains the separator itself, such as "Day · Local time",
    // goes through unchanged.
    const Case cases[] = {
        {{std::nullopt, QString(), QStringLiteral("Auto")}, QStringLiteral(" · "), "Auto"},
        {{std::nullopt, std::nullopt}, QStringLiteral(" · "), kDash},
        {{QString(), QString()}, QStringLiteral(", "), kDash},
        {{}, QStringLiteral(", "), kDash},
        {{QStringLiteral("Auto"), QStringLiteral("Day · Local time"), QStringLiteral("21°C")},
         QStringLiteral(" · "),
         "Auto · Day · Local time · 21°C"},
        {{QStringLiteral("/"), std::nullopt, QStringLiteral("/home")},
         QStringLiteral(", "),
         "/, /home"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(DoctorViewModel::join(c.parts, c.separator), c.joined);
    }
}

TEST(DoctorTextTest, KernelTextStopsAtTheFirstZeroByte)
{
    struct Case
    {
        std::optional<QByteArray> bytes;
        std::optional<QString> text;
    };
    // Fewer than two bytes count as no value, while two zero bytes are a real but empty text.
    // Otherwise the text ends at the first zero: of the nine bytes in "Mac\0junk\0" three remain.
    // Without a zero everything is used, and a byte that is not valid UTF-8 becomes the
    // replacement character.
    const Case cases[] = {
        {std::nullopt, std::nullopt},
        {QByteArray(), std::nullopt},
        {QByteArray("\0", 1), std::nullopt},
        {QByteArray("x", 1), std::nullopt}, // one byte is no text either
        {QByteArray("\0\0", 2), QString()},
        {QByteArray("Apple M2\0", 9), QStringLiteral("Apple M2")},
        {QByteArray("Mac\0junk\0", 9), QStringLiteral("Mac")},
        {QByteArray("no zero"), QStringLiteral("no zero")},
        {QByteArray("ab\xff\0", 4), QStringLiteral("ab\uFFFD")},
    };
    for (const Case &c : cases) {
        // The bytes are printed as hex because zeros and invalid bytes would not be readable in a
        // failure message.
        EXPECT_EQ(DoctorViewModel::kernelText(c.bytes), c.text)
            << (c.bytes ? c.bytes->toHex().toStdString() : "none");
    }
}

TEST(DoctorTextTest, ReportUpperCasesTitlesAndSeparatesSections)
{
    struct Case
    {
        QList<DoctorSection> sections;
        QString report;
    };
    // Rows are separated by one line feed and sections by two, with none at the end. No sections
    // give an empty text, and a section without rows gives just its title.
    const Case cases[] = {
        {{}, QString()},
        {{{"Environment", "laptopcomputer", {{"macOS", "14.5"}}},
          {"System", "gauge.with.needle", {{"CPU", "7.0%"}}}},
         "ENVIRONMENT\nmacOS: 14.5\n\nSYSTEM\nCPU: 7.0%"},
        {{{"Kelvo runtime", "shippingbox", {{"App version", "1.4.2 (build 57)"}, {"x", "y"}}}},
         "KELVO RUNTIME\nApp version: 1.4.2 (build 57)\nx: y"},
        // Full case mapping; values go in as they are, line feeds and all.
        {{{"Straße", "s", {{"Engine version", "1.2.3\nKernel: Darwin 23.5"}}}},
         "STRASSE\nEngine version: 1.2.3\nKernel: Darwin 23.5"},
        {{{"Empty", "s", {}}}, "EMPTY"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(DoctorViewModel::report(c.sections), c.report);
    }
}

TEST_F(DoctorFixture, NewModelHasAnEmptyReport)
{
    // Creating a model must not read or start anything, since a page may exist long before anyone
    // asks for a check.
    const auto doctor = model();
    EXPECT_TRUE(doctor->sections().isEmpty());
    EXPECT_FALSE(doctor->busy());
    EXPECT_FALSE(doctor->checked());
    EXPECT_EQ(doctor->report(), QString());
    EXPECT_TRUE(sim.log().isEmpty()); // creating it starts nothing
}

TEST_F(DoctorFixture, EnvironmentRows)
{
    struct Case
    {
        const char *name;
        std::optional<StatusSnapshot> snapshot;
        HostInfo::Version version;
        QList<DoctorViewModel::Screen> screens;
        QStringList values; // the seven rows
    };
    // Depends on how the tests were built, so the expected value comes from the same function as
    // the row.
    const QString arch = QString::fromLatin1(buildArchitecture());
    // Differs from the kernel values in both chip and model, so the rows show which source was
    // used.
    StatusSnapshot engine;
    engine.hardware = HostHardware{QStringLiteral("MacBookPro18,3"), QStringLiteral("Apple M1 Pro"),
                                   std::nullopt};
    // The chip is present but empty and the model is absent. The empty chip still wins over the
    // kernel's and shows as an empty text, while the absent model falls back to "Mac14,2".
    StatusSnapshot emptyChip;
    emptyChip.hardware = HostHardware{std::nullopt, QString(), std::nullopt};
    // A snapshot that exists but has no hardware block must behave like no snapshot at all for
    // these rows.
    StatusSnapshot noHardware;
    noHardware.uptime = QStringLiteral("1 day");
    // A copy, because the loop below overwrites the fixture's list for each case.
    const QList<DoctorViewModel::Screen> two = screens;
    // The patch number appears only when it is not zero: 14.5.0 gives "14.5" and 14.5.1 gives
    // "14.5.1", but a zero minor number stays, as in "14.0". The display row counts all screens
    // and describes the first; with no screens it is the dash.
    const Case cases[] = {
        {"no snapshot",
         std::nullopt,
         {14, 5, 0},
         two,
         {"14.5", "Apple M2", "Mac14,2", arch, "en_US", "app.kelvo.mac",
          "2 connected · 1512×982 @ 2×"}},
        {"engine hardware",
         engine,
         {14, 5, 1},
         {{QRectF(0, 0, 1440, 900), 1.0}},
         {"14.5.1", "Apple M1 Pro", "MacBookPro18,3", arch, "en_US", "app.kelvo.mac",
          "1 connected · 1440×900 @ 1×"}},
        {"empty chip",
         emptyChip,
         {14, 0, 0},
         {},
         {"14.0", "", "Mac14,2", arch, "en_US", "app.kelvo.mac", kDash}},
        {"snapshot without hardware",
         noHardware,
         {6, 1, 0},
         two,
         {"6.1", "Apple M2", "Mac14,2", arch, "en_US", "app.kelvo.mac",
          "2 connected · 1512×982 @ 2×"}},
    };
    for (const Case &c : cases) {
        // Set before the model is created in the same round, so the section is built from this
        // case's machine.
        version = c.version;
        screens = c.screens;
        const DoctorSection section = model()->environment(c.snapshot);
        EXPECT_EQ(section.title, QStringLiteral("Environment"));
        EXPECT_EQ(section.symbol, QStringLiteral("laptopcomputer"));
        QStringList labels;
        QStringList values;
        for (const auto &row : section.rows) {
            labels << row.first;
            values << row.second;
        }
        EXPECT_EQ(labels, (QStringList{"macOS", "Chip", "Model", "Architecture", "Locale", "Bundle",
                                       "Display"}));
        EXPECT_EQ(values, c.values) << c.name;
    }
    // Kernel values the machine does not know give the placeholder.
    kernel.clear();
    // No snapshot and no kernel values: both sources for the chip and the model are gone.
    const DoctorSection bare = model()->environment(std::nullopt);
    EXPECT_EQ(rowValue(bare, "Chip"), kDash);
    EXPECT_EQ(rowValue(bare, "Model"), kDash);
}

// A snapshot with nearly everything filled in, using figures whose rounding shows: 1.8 becomes
// 1.80, 2.014 becomes 2.01, 1850.4 RPM becomes 1850 and 52.2 degrees become 52.
StatusSnapshot fullSnapshot()
{
    StatusSnapshot s;
    s.cpu = CPUBlock{};
    s.cpu->usage = 7.3;
    s.cpu->load1 = 1.52;
    s.cpu->load5 = 1.8;
    s.cpu->load15 = 2.014;
    s.cpu->core_count = 10; // not the figure shown
    s.memory = MemoryBlock{};
    // 12.41 of 17.18 GB in decimal units is 72.2 percent, shown as 72%.
    s.memory->used = 12410000000;
    s.memory->total = 17180000000;
    s.memory->pressure = QStringLiteral("Normal");
    s.thermal = ThermalBlock{};
    s.thermal->fan_speed = 1850.4;
    s.thermal->cpu_temp = 52.2;
    s.uptime = QStringLiteral("up 2 days");
    s.health_score = 82;
    s.health_score_msg = QStringLiteral("Good");
    // Two batteries, of which the row describes only the first. The second has a status of its own
    // that would be noticed if it were used.
    s.batteries = QList<BatteryBlock>{
        BatteryBlock{87, QStringLiteral("charging"), QStringLiteral("Normal"), 312, 95},
        BatteryBlock{10, QStringLiteral("second"), std::nullopt, std::nullopt, std::nullopt}};
    // The middle disk keeps no mount point, so the Volumes row must close the gap and read "/,
    // /home".
    s.disks = QList<DiskBlock>{DiskBlock{}, DiskBlock{}, DiskBlock{}};
    (*s.disks)[0].mount = QStringLiteral("/");
    (*s.disks)[2].mount = QStringLiteral("/home");
    s.network = QList<NetworkBlock>{NetworkBlock{}, NetworkBlock{}};
    (*s.network)[0].name = QStringLiteral("en0");
    (*s.network)[1].name = QStringLiteral("wlan0");
    return s;
}

// The process number is the same for all, as these tests look only at the name and the load.
ProcessBlock process(std::optional<QString> name, std::optional<double> cpu)
{
    ProcessBlock p;
    p.pid = 100;
    p.name = std::move(name);
    p.cpu = cpu;
    return p;
}

TEST_F(DoctorFixture, SystemRows)
{
    struct Case
    {
        const char *name;
        std::optional<StatusSnapshot> snapshot;
        double uptime;
        QList<ProcessBlock> processes;
        // Labels left out of a case are not compared, so each case names just the rows it is
        // about.
        std::map<QString, QString> rows; // only these are checked
    };
    StatusSnapshot full = fullSnapshot();
    StatusSnapshot zeroTotal = full;
    // A total of 0 cannot serve for a percentage, so the row falls back to the host's memory:
    // 17179869184 bytes, shown as "17.18 GB total".
    zeroTotal.memory->total = 0;
    zeroTotal.memory->pressure = QString();
    StatusSnapshot noFan = full;
    // A fan at 0 is treated like a missing sensor and not as a speed of 0 RPM.
    noFan.thermal->fan_speed = 0;
    // Without an uptime in the snapshot the row uses the host's seconds, which each case sets.
    StatusSnapshot noUptime;
    StatusSnapshot fullBattery;
    fullBattery.batteries =
        QList<BatteryBlock>{BatteryBlock{100, std::nullopt, std::nullopt, std::nullopt, 90}};
    // Battery, disk and network lists that are present but hold nothing to show. The battery's
    // last figure, 1, is not part of the row, so all three rows end at the dash.
    StatusSnapshot emptyStatus;
    emptyStatus.batteries =
        QList<BatteryBlock>{BatteryBlock{std::nullopt, QString(), std::nullopt, std::nullopt, 1}};
    emptyStatus.disks = QList<DiskBlock>{DiskBlock{}};
    emptyStatus.network = QList<NetworkBlock>{};
    StatusSnapshot scoreOnly;
    // A score of 0 is a value and shows as "0/100"; only an absent score gives the dash.
    scoreOnly.health_score = 0;
    scoreOnly.cpu = CPUBlock{};
    // One load figure of three: the other two keep their places as dashes.
    scoreOnly.cpu->load5 = 0.5;
    // Only the first five are shown. A process without a load shows its name alone, an absent name
    // becomes "Process", and an empty name stays empty, which leaves two spaces before "1.0%".
    const QList<ProcessBlock> seven{process("Safari", 12.34),    process("Xcode", std::nullopt),
                                    process(std::nullopt, 3.0),  process(QString(), 1.0),
                                    process("kernel_task", 0.4), process("sixth", 0.3),
                                    process("seventh", 0.2)};
    // Disk use is the total less the free space: 494.38 - 181.83 = 312.55 GB, or 63%. Uptime is
    // cut to whole minutes and never turns into days: 59.9 s gives "0h 0m" and 90,061 s gives "25h
    // 1m". A snapshot's own uptime text wins over the host's seconds. The core count comes from
    // the host's 8 processors even when the snapshot says 10.
    const Case cases[] = {
        {"no snapshot",
         std::nullopt,
         18720.7,
         {},
         {{"CPU", kDash},
          {"Load avg", "—, —, — (8 cores)"},
          {"Memory", "17.18 GB total"},
          {"Memory pressure", kDash},
          {"Thermal state", kDash},
          {"Temperature sensors", kDash},
          {"Fans", "No reading"},
          {"Disk /", "312.55 GB / 494.38 GB (63%)"},
          {"Free storage", "181.83 GB"},
          {"Battery", kDash},
          {"Uptime", "5h 12m"},
          {"Health score", kDash},
          {"Top processes", kDash},
          {"Volumes", kDash},
          {"Network", kDash}}},
        {"full snapshot",
         full,
         18720,
         {},
         {{"CPU", "7.3%"},
          {"Load avg", "1.52, 1.80, 2.01 (8 cores)"},
          {"Memory", "12.41 GB / 17.18 GB (72%)"},
          {"Memory pressure", "Normal"},
          {"Temperature sensors", "CPU 52°C"},
          {"Fans", "1850 RPM"},
          {"Battery", "87% · charging · Health Normal · 312 cycles"},
          {"Uptime", "up 2 days"},
          {"Health score", "82/100 · Good"},
          {"Volumes", "/, /home"},
          {"Network", "en0, wlan0"}}},
        {"memory total 0",
         zeroTotal,
         0,
         {},
         {{"Memory", "17.18 GB total"}, {"Memory pressure", kDash}}},
        {"fan at 0", noFan, 0, {}, {{"Fans", "No reading"}}},
        {"uptime 59 s", noUptime, 59.9, {}, {{"Uptime", "0h 0m"}, {"CPU", kDash}}},
        {"uptime 3,661 s", noUptime, 3661, {}, {{"Uptime", "1h 1m"}}},
        {"uptime 90,061 s", noUptime, 90061, {}, {{"Uptime", "25h 1m"}}},
        {"battery only full", fullBattery, 0, {}, {{"Battery", "100%"}}},
        {"battery with an empty status",
         emptyStatus,
         0,
         {},
         {{"Battery", kDash}, {"Volumes", kDash}, {"Network", kDash}}},
        {"score without message",
         scoreOnly,
         0,
         {},
         {{"Health score", "0/100"}, {"Load avg", "—, 0.50, — (8 cores)"}}},
        {"seven processes",
         std::nullopt,
         0,
         seven,
         {{"Top processes", "Safari 12.3% · Xcode · Process 3.0% ·  1.0% · kernel_task 0.4%"}}},
    };
    for (const Case &c : cases) {
        uptime = c.uptime;
        // Processes reach the row through the sampler and not through the snapshot, so one pass
        // has to take them in first. The sampler keeps them for later rounds, which is why the
        // case with processes is the last in the table.
        if (!c.processes.isEmpty()) {
            readings.processes = c.processes;
            ASSERT_TRUE(test::passOnce(sampler));
        }
        const DoctorSection section = model()->system(c.snapshot);
        EXPECT_EQ(section.title, QStringLiteral("System"));
        EXPECT_EQ(section.symbol, QStringLiteral("gauge.with.needle"));
        EXPECT_EQ(section.rows.size(), 15);
        for (const auto &[label, value] : c.rows) {
            EXPECT_EQ(rowValue(section, label), value) << c.name << ": " << label.toStdString();
        }
    }
    // A startup volume that cannot be read, or has no size, gives the placeholder twice.
    for (const std::optional<FileSystemSpace> &bad :
         {std::optional<FileSystemSpace>(), std::optional(FileSystemSpace{0, 0})}) {
        // A total of 0 is handled like a failed reading, because no share of it could be worked
        // out.
        space = bad;
        const DoctorSection section = model()->system(std::nullopt);
        EXPECT_EQ(rowValue(section, "Disk /"), kDash);
        EXPECT_EQ(rowValue(section, "Free storage"), kDash);
    }
}

// The peak is the highest reading of the same sensor in the sampler's last 300 seconds.
TEST_F(DoctorFixture, TemperaturePeakOfTheSameSensorOverFiveMinutes)
{
    // Takes one sampler pass and then moves the fake clock on by 40 seconds, so the eight samples
    // lie at 0, 40, 80 and so on up to 280.
    const auto sample = [&](std::optional<double> cpu, std::optional<double> gpu) {
        StatusSnapshot status;
        status.thermal = ThermalBlock{};
        status.thermal->cpu_temp = cpu;
        status.thermal->gpu_temp = gpu;
        readings.status = status;
        ASSERT_TRUE(test::passOnce(sampler));
        readings.advance(40);
    };
    // The hottest CPU reading of all; it would become the peak if samples older than 300 seconds
    // counted.
    sample(80, std::nullopt); // t = 0: 340 s before the report
    // Exactly on the limit and still included, which makes 61 the expected CPU peak.
    sample(61, std::nullopt); // t = 40: exactly 300 s before
    sample(std::nullopt, 95); // another sensor
    sample(std::nullopt, std::nullopt);
    sample(58, std::nullopt);
    for (int i = 0; i < 3; ++i) {
        sample(50, std::nullopt);
    }
    // Makes sure that every pass left a sample, the one without any temperature included, before
    // the times below rely on it.
    ASSERT_EQ(sampler.samples().size(), 8);
    // Sets the report's time 340 seconds after the first sample, which gives the ages noted above.
    clock = sampler.samples().first().date.addSecs(340);

    StatusSnapshot now;
    now.thermal = ThermalBlock{};
    now.thermal->cpu_temp = 52.2;
    EXPECT_EQ(rowValue(model()->system(now), "Temperature sensors"), "CPU 52°C · 5-min peak 61°C");
    now.thermal->gpu_temp = 70.4; // the GPU comes first, and one GPU sample is recent
    EXPECT_EQ(rowValue(model()->system(now), "Temperature sensors"), "GPU 70°C · 5-min peak 95°C");
    // The newest sample, at 280, is now 1060 seconds old. With no recent sample the peak part
    // disappears and the current value stays.
    clock = clock.addSecs(1000); // every sample is old now
    EXPECT_EQ(rowValue(model()->system(now), "Temperature sensors"), "GPU 70°C");
    now.thermal->cpu_temp = 150; // out of range, like the GPU's 0: the battery is next in line
    now.thermal->gpu_temp = 0;
    now.thermal->battery_temp = 31;
    EXPECT_EQ(rowValue(model()->system(now), "Temperature sensors"), "Battery 31°C");
    // Now none of the three sensors is in range, so no temperature is left to show.
    now.thermal->battery_temp = 0;
    EXPECT_EQ(rowValue(model()->system(now), "Temperature sensors"), kDash);
}

TEST_F(DoctorFixture, PermissionRows)
{
    using DiskAccess = PermissionsHelper::DiskAccess;
    const std::pair<DiskAccess, QString> disks[] = {
        {DiskAccess::Granted, "Granted"},
        {DiskAccess::Denied, "Access blocked · If already enabled, quit and reopen Kelvo"},
        {DiskAccess::Unknown, "Unknown · Verify in System Settings"},
    };
    // One model serves all the cases, since its callbacks read the disk, trust and location values
    // anew each time the section is built.
    const auto doctor = model();
    for (const auto &[access, text] : disks) {
        disk = access;
        const DoctorSection section = doctor->permissionSection();
        EXPECT_EQ(section.title, QStringLiteral("Permissions"));
        EXPECT_EQ(section.symbol, QStringLiteral("lock.fill"));
        EXPECT_EQ(rowValue(section, "Full Disk Access"), text);
        EXPECT_EQ(rowValue(section, "Accessibility"), "Not granted");
    }
    // Changed after the model was created, and still seen by the next section.
    trusted = true;
    EXPECT_EQ(rowValue(doctor->permissionSection(), "Accessibility"), "Granted");

    // The weather service learns the system's answer first.
    const std::pair<LocationAuthorization, QString> locations[] = {
        {LocationAuthorization::Restricted, "Restricted"},
        {LocationAuthorization::Denied, "Denied or Location Services off"},
        {LocationAuthorization::Authorized, "Granted"},
        {LocationAuthorization::NotDetermined, "Not requested"},
    };
    for (const auto &[status, text] : locations) {
        // Changes only the fake's answer. The row follows because building the section first makes
        // the weather service check again.
        location->status = status;
        EXPECT_EQ(rowValue(doctor->permissionSection(), "Location (weather)"), text);
    }
    // Each section built asks the weather service once: three disk cases, one for accessibility
    // and four locations.
    EXPECT_EQ(weatherChecks, 8);
    // Takes a plain number, so values beyond the four known ones have to end in a text as well.
    EXPECT_EQ(DoctorViewModel::locationText(4), "Unknown");
    EXPECT_EQ(DoctorViewModel::locationText(-1), "Unknown");
}

TEST_F(DoctorFixture, ConfigurationRows)
{
    // Filled in by hand in place of the engine runs, so this test starts no process.
    DoctorViewModel::EngineFacts facts;
    facts.found = true;
    facts.version = QStringLiteral("1.2.3\nKernel: Darwin 23.5");
    facts.commandCheck = QStringLiteral("Responding");
    // The two halves of this test use opposite settings, so the menu bar, dock and theme rows are
    // each seen in both of their forms.
    state->setStayInMenuBar(false);
    state->setHideDockIcon(true);
    state->setManualTheme(WeatherTheme::Storm);
    DoctorSection section = model()->configuration(facts);
    EXPECT_EQ(section.symbol, QStringLiteral("gearshape"));
    // The engine's extra lines stay inside the version row. The scene name is taken from the
    // state, so the test does not depend on its wording.
    const QStringList expected{"Installed",
                               "1.2.3\nKernel: Darwin 23.5",
                               "Responding",
                               "Sweep permanently deletes · Apps asks before removal",
                               "While running",
                               "On",
                               "Manual · " + state->sceneName(),
                               "Available in Sweep",
                               "Off",
                               "Off"};
    QStringList labels;
    QStringList values;
    for (const auto &row : section.rows) {
        labels << row.first;
        values << row.second;
    }
    EXPECT_EQ(labels, (QStringList{"Kelvo engine", "Engine version", "Command check", "Delete mode",
                                   "Menu bar HUD", "Hide Dock", "Theme", "AI cleanup",
                                   "Keep Screen On", "WiFi Low Latency"}));
    EXPECT_EQ(values, expected);

    state->setStayInMenuBar(true);
    state->setHideDockIcon(false);
    state->setAutoTheme();
    WeatherSnapshot weatherNow;
    // 21.4 degrees are shown as 21°C.
    weatherNow.temperatureC = 21.4;
    state->applyWeather(weatherNow);
    // Default facts stand for an engine that was not found. The AI cleanup row follows that as
    // well, although nothing about it was set.
    section = model()->configuration(DoctorViewModel::EngineFacts{});
    EXPECT_EQ(rowValue(section, "Kelvo engine"), "Not found");
    EXPECT_EQ(rowValue(section, "Engine version"), kDash);
    EXPECT_EQ(rowValue(section, "Command check"), kDash);
    EXPECT_EQ(rowValue(section, "AI cleanup"), "Unavailable");
    EXPECT_EQ(rowValue(section, "Menu bar HUD"), "Stay in menu bar");
    EXPECT_EQ(rowValue(section, "Hide Dock"), "Off");
    // Only the two ends are compared, which leaves the scene text between them open.
    EXPECT_TRUE(rowValue(section, "Theme").startsWith("Auto · "));
    EXPECT_TRUE(rowValue(section, "Theme").endsWith(" · 21°C"));
}

TEST_F(DoctorFixture, SecurityRows)
{
    DoctorViewModel::EngineFacts facts;
    facts.sip = QStringLiteral("enabled");
    // The normal answer, which also has to appear whenever the translation value is missing or
    // unusable.
    const QString native = QStringLiteral("Native · ") + QString::fromLatin1(buildArchitecture());
    DoctorSection section = model()->security(facts);
    EXPECT_EQ(section.symbol, QStringLiteral("checkmark.shield"));
    ASSERT_EQ(section.rows.size(), 4);
    EXPECT_EQ(section.rows[0], DoctorSection::Row("SIP", "enabled"));
    EXPECT_EQ(section.rows[1], DoctorSection::Row("Architecture mode", native));
    EXPECT_EQ(section.rows[2], DoctorSection::Row("Sandboxed", kDash));
    EXPECT_EQ(section.rows[3],
              DoctorSection::Row("Update feed", "https://kelvo.example/downloads/release.json"));

    // Translation and the sandbox entitlement, as far as a system could answer.
    struct Case
    {
        std::optional<QByteArray> translated;
        QString execution;
    };
    // Four bytes in the machine's own byte order, as a kernel integer value is delivered.
    const qint32 one = 1;
    const qint32 zero = 0;
    // Only a full four-byte 1 means translation. A zero, a missing value and a single byte holding
    // 1 all count as native.
    const Case cases[] = {
        {QByteArray(reinterpret_cast<const char *>(&one), 4), "Rosetta · x86_64"},
        {QByteArray(reinterpret_cast<const char *>(&zero), 4), native},
        {QByteArray("\1", 1), native},
        {std::nullopt, native},
    };
    for (const Case &c : cases) {
        if (c.translated) {
            kernel[QStringLiteral("sysctl.proc_translated")] = *c.translated;
        } else {
            // The map lasts for the whole test, so the value of the case before has to be removed
            // to make it missing again.
            kernel.erase(QStringLiteral("sysctl.proc_translated"));
        }
        EXPECT_EQ(model()->execution(), c.execution);
    }
    // No answer at all gives the dash. Of the answers, only a boolean true is "Yes": an empty
    // value and the number 1 both give "No".
    const std::pair<std::optional<QVariant>, QString> entitlements[] = {
        {std::nullopt, kDash}, {QVariant(true), "Yes"}, {QVariant(false), "No"},
        {QVariant(), "No"},    {QVariant(1), "No"},
    };
    for (const auto &[value, text] : entitlements) {
        DoctorViewModel::Services s = services();
        // The value is captured under a new declaration because a structured binding could not be
        // captured directly before C++20. The callback also checks which entitlement is asked for.
        s.entitlement = [value = value](const QString &name) {
            EXPECT_EQ(name, QStringLiteral("com.apple.security.app-sandbox"));
            return value;
        };
        EXPECT_EQ(DoctorViewModel::create(*state, s)->sandbox(), text);
    }
    // An update host that is not an acceptable address has no feed to show.
    DoctorViewModel::Services noFeed = services();
    // The feed is the only service replaced here, so the changed row can come from nothing else.
    noFeed.feed = [] { return std::optional<QUrl>(); };
    EXPECT_EQ(rowValue(DoctorViewModel::create(*state, noFeed)->security(facts), "Update feed"),
              kDash);
}

TEST_F(DoctorFixture, RuntimeRowsFollowTheOperationLog)
{
    DoctorViewModel::EngineFacts facts;
    facts.sessions = QStringLiteral("4");
    const QString file = logFolder + QStringLiteral("/operation-log.json");
    struct Case
    {
        const char *name;
        // Keeps a missing file apart from an empty one, because the two give different rows.
        std::optional<QByteArray> contents; // nothing: no file
        QString state;
    };
    // An existing file has to hold a JSON array of records. No bytes at all and an array of
    // numbers are both unreadable, while an empty array is a valid log without entries.
    const Case cases[] = {
        {"no file", std::nullopt, "No log yet"},
        {"empty file", QByteArray(), "Unreadable"},
        {"not an array", QByteArray("{\"id\": 1}"), "Unreadable"},
        {"not records", QByteArray("[1, 2]"), "Unreadable"},
        {"empty array", QByteArray("[]"), "OK"},
        {"a record",
         QByteArray("[{\"id\":\"6F1E2D3C-4B5A-4978-8877-665544332211\",\"stamp\":1.5,"
                    "\"kind\":\"sweep\",\"summary\":\"Freed 1 GB\"}]"),
         "OK"},
    };
    for (const Case &c : cases) {
        // Removed in each round, so the first case has no file and no case sees the contents of
        // the one before.
        QFile::remove(file);
        if (c.contents) {
            test::writeFile(file, *c.contents);
        }
        // The file is replaced under a store that already exists, so the row has to look at the
        // file when the section is built.
        const DoctorSection section = model()->runtime(facts);
        EXPECT_EQ(rowValue(section, "Operations log"), c.state) << c.name;
    }
    // The store was created before any of these files, and it counts only the two entries logged
    // here: 2, not 3 with the record from the last case.
    log->log(QStringLiteral("sweep"), QStringLiteral("one"));
    log->log(QStringLiteral("tune"), QStringLiteral("two"));
    const DoctorSection section = model()->runtime(facts);
    EXPECT_EQ(section.title, QStringLiteral("Kelvo runtime"));
    EXPECT_EQ(section.symbol, QStringLiteral("shippingbox"));
    ASSERT_EQ(section.rows.size(), 4);
    EXPECT_EQ(section.rows[0],
              DoctorSection::Row("App version", EngineDisplay::appVersion() + " (build 57)"));
    EXPECT_EQ(section.rows[1], DoctorSection::Row("Operations log", "OK"));
    EXPECT_EQ(section.rows[2], DoctorSection::Row("Recent operations", "2 in Kelvo log"));
    EXPECT_EQ(section.rows[3], DoctorSection::Row("Engine history sessions", "4"));

    DoctorViewModel::Services noBuild = services();
    // Without a build number the version is still shown, with a dash in place of the number.
    noBuild.bundleVersion = [] { return std::optional<QString>(); };
    EXPECT_TRUE(rowValue(DoctorViewModel::create(*state, noBuild)->runtime(facts), "App version")
                    .endsWith(" (build —)"));
}

} // namespace
} // namespace kelvo
