/*
 * A check gathers facts about the host, the engine and the app, then turns them into titled
 * sections of label and value rows. probe() resolves the engine, after which two strands run side
 * by side: a metrics collection, and the engine's version, help and history calls one after
 * another. Both write into one shared Check, and finishIfDone() builds the whole report once the
 * second strand ends. A step that fails leaves its facts as they were, so a check still ends with
 * a report. Code that touches AppState after a wait tests m_alive first. refreshPermissions()
 * later swaps one section without a new check.
 */
#include "features/doctor/DoctorViewModel.h"

#include "core/Concurrency.h"
#include "core/cli/CLIExecutor.h"
#include "core/cli/EngineDisplay.h"
#include "core/cli/MoleCLI.h"
#include "core/cli/MolePathResolver.h"
#include "core/models/FixedPoint.h"
#include "core/safety/OperationLogStore.h"
#include "core/services/AppBundle.h"
#include "core/services/KelvoReleases.h"
#include "core/services/LiveHostMetrics.h"
#include "core/services/ScreenKeepAlive.h"
#include "core/services/WeatherService.h"
#include "core/services/WiFiLowLatencyController.h"
#include "platform/KernelValues.h"
#include "platform/ProcessSecurity.h"
#include "state/AppState.h"

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QPromise>
#include <QScreen>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kelvo {
namespace {

// Passed to the default engine runner for each call separately, so the version and help runs,
// which follow one another, get 8 seconds apiece. The history call goes through its own hook and
// does not use this value.
constexpr double kEngineTimeoutSeconds = 8;
// Five minutes in milliseconds. The row text in temperatureText() says "5-min peak", so the two
// have to change together.
constexpr qint64 kPeakWindowMs = 300000;

const QString kDot = QStringLiteral(" · ");
const QString kComma = QStringLiteral(", ");

// "%.2f GB" of decimal gigabytes.
QString gigabytes(qint64 bytes)
{
    // The divisor is 10^9, not 2^30: 17179869184 bytes, which is 16 GiB, reads "17.18 GB".
    return fixedPoint(double(bytes) / 1e9, 2) + QStringLiteral(" GB");
}

// " (72%)": used × 100 ÷ total.
QString share(qint64 used, qint64 total)
{
    // The total must not be zero, and both callers test that before calling. Converting to double
    // before multiplying by 100 keeps large byte counts from overflowing: 360 of 500 gives "
    // (72%)".
    return QStringLiteral(" (") + fixedPoint(double(used) * 100 / double(total), 0) +
           QStringLiteral("%)");
}

QString number(const std::optional<double> &value, int decimals, const QString &suffix = {})
{
    // The suffix belongs to a real value, so an absent one gives the bare placeholder with no unit
    // after it.
    return value ? fixedPoint(*value, decimals) + suffix : DoctorViewModel::kMissing;
}

// Whether the finished run returned text rather than failing.
std::optional<QString> output(QFuture<QString> run)
{
    // Called from continuations, where the run has already ended, so the wait does not block. It
    // is there because it rethrows an exception stored in the future, which is turned into an
    // empty result here. An empty string from a successful run still counts as output.
    try {
        run.waitForFinished();
    } catch (...) {
        return std::nullopt;
    }
    return succeeded(run) ? std::optional<QString>(run.result()) : std::nullopt;
}

QFuture<void> finished()
{
    // The promise must be finished before it goes out of scope, because destroying an unfinished
    // QPromise cancels its future and a caller's continuation would then not run normally.
    QPromise<void> promise;
    promise.start();
    promise.finish();
    return promise.future();
}

// Fills in every hook the caller left empty with the live one, so the rest of the class can call
// them without testing. The host is the exception: it stays unset here and the constructor picks
// the system one.
DoctorViewModel::Services withDefaults(AppState &state, DoctorViewModel::Services services)
{
    if (!services.resolveEngine) {
        services.resolveEngine = [] { return MolePathResolver::resolveAsync(); };
    }
    if (!services.runEngine) {
        services.runEngine = [](const QString &engine, const QStringList &arguments) {
            return CLIExecutor::run(engine, arguments, std::nullopt, kEngineTimeoutSeconds);
        };
    }
    if (!services.history) {
        services.history = [] { return MoleCLI::historyJSON(); };
    }
    if (!services.kernelValue) {
        services.kernelValue = &KernelValues::byName;
    }
    if (!services.fileSystemSpace) {
        services.fileSystemSpace = &FileSystemSpace::of;
    }
    if (!services.screens) {
        services.screens = [] {
            QList<DoctorViewModel::Screen> screens;
            // Geometry is in device-independent pixels, with the scale kept beside it, so a Retina
            // screen is listed by its logical size.
            for (const QScreen *screen : QGuiApplication::screens()) {
                screens.append({screen->geometry(), screen->devicePixelRatio()});
            }
            return screens;
        };
    }
    if (!services.localeName) {
        services.localeName = [] { return QLocale().name(); };
    }
    if (!services.diskAccess) {
        services.diskAccess = [] { return PermissionsHelper::diskAccess(); };
    }
    if (!services.accessibilityTrusted) {
        services.accessibilityTrusted = &ProcessSecurity::accessibilityTrusted;
    }
    if (!services.weatherReturnCheck) {
        // Holds AppState by reference, so this hook may run only while the state exists. Both
        // callers of permissionSection() test m_alive beforehand.
        services.weatherReturnCheck = [&state] { state.weather().checkOnReturn(); };
    }
    if (!services.entitlement) {
        services.entitlement = &ProcessSecurity::entitlement;
    }
    if (!services.keepScreenOn) {
        services.keepScreenOn = &ScreenKeepAlive::isEnabled;
    }
    if (!services.wifiLowLatency) {
        services.wifiLowLatency = [] { return WiFiLowLatencyController::shared().active(); };
    }
    if (!services.feed) {
        services.feed = &KelvoReleases::feed;
    }
    if (!services.bundleVersion) {
        services.bundleVersion = &KelvoReleases::bundleVersion;
    }
    if (!services.now) {
        services.now = [] { return QDateTime::currentDateTimeUtc(); };
    }
    return services;
}

} // namespace

// One check's working state; the engine chain and the sampler reading meet at its end.
struct DoctorViewModel::Check
{
    QPromise<void> promise;
    EngineFacts facts;
    // Stays empty when the lookup finds nothing. The run methods dereference it without a test, so
    // they may be entered only after it is set.
    std::optional<QString> engine;
    // Stays empty if the state goes away before the collection is delivered. The sections then
    // fall back to kernel values, host values or the placeholder.
    std::optional<StatusSnapshot> snapshot;
    bool engineDone = false;
    bool snapshotDone = false;
};

std::shared_ptr<DoctorViewModel> DoctorViewModel::create(AppState &state)
{
    return create(state, Services());
}

std::shared_ptr<DoctorViewModel> DoctorViewModel::create(AppState &state, Services services)
{
    // probe() and its steps call shared_from_this(), which needs an object already owned by a
    // shared_ptr. That is why instances are handed out through create().
    return std::shared_ptr<DoctorViewModel>(
        new DoctorViewModel(state, withDefaults(state, std::move(services))));
}

// The host is chosen from m_services, not from the parameter, which has been moved from by then.
// Members are initialised in declaration order, so m_services has to stay declared before m_host.
DoctorViewModel::DoctorViewModel(AppState &state, Services services)
    : m_state(state), m_alive(&state), m_services(std::move(services)),
      m_host(m_services.host ? *m_services.host : HostInfo::system())
{
}

QDateTime DoctorViewModel::now() const
{
    return m_services.now();
}

// ---- text routines

QString DoctorViewModel::join(const QList<std::optional<QString>> &parts, const QString &separator)
{
    // Absent and empty parts are dropped along with their separator, so no doubled or trailing one
    // appears: "85%", nothing and "Health Good" joined with the dot give "85% · Health Good". When
    // nothing is left the placeholder is returned.
    QStringList kept;
    for (const std::optional<QString> &part : parts) {
        if (part && !part->isEmpty()) {
            kept.append(*part);
        }
    }
    return kept.isEmpty() ? kMissing : kept.join(separator);
}

std::optional<QString> DoctorViewModel::kernelText(const std::optional<QByteArray> &bytes)
{
    // A single byte can hold no more than the terminator, so it counts as no value and the
    // caller's fallback applies. Otherwise the text ends at the first zero: the 6 bytes of "arm64"
    // with its terminator give "arm64". A buffer without a zero is used whole.
    if (!bytes || bytes->size() <= 1) {
        return std::nullopt;
    }
    const qsizetype zero = bytes->indexOf('\0');
    // fromUtf8 puts U+FFFD in place of every invalid sequence.
    return QString::fromUtf8(zero < 0 ? *bytes : bytes->left(zero));
}

std::optional<QString> DoctorViewModel::sys(const QString &name) const
{
    return kernelText(m_services.kernelValue(name));
}

QString DoctorViewModel::report(const QList<DoctorSection> &sections)
{
    // Plain text for copying: an upper-case title, one "label: value" line per row, and a blank
    // line between sections. A value that spans several lines, such as the engine version, keeps
    // its own line breaks.
    QStringList blocks;
    for (const DoctorSection &section : sections) {
        QStringList lines{section.title.toUpper()};
        for (const DoctorSection::Row &row : section.rows) {
            lines.append(row.first + QStringLiteral(": ") + row.second);
        }
        blocks.append(lines.join(QLatin1Char('\n')));
    }
    return blocks.join(QStringLiteral("\n\n"));
}

// ---- Environment and System

DoctorSection DoctorViewModel::environment(const std::optional<StatusSnapshot> &snapshot) const
{
    const HostInfo::Version version = m_host.operatingSystemVersion();
    QString system = QStringLiteral("%1.%2").arg(version.major).arg(version.minor);
    // A zero patch level is left out: 15.1.0 reads "15.1", while 15.1.2 reads "15.1.2".
    if (version.patch != 0) {
        system += QStringLiteral(".%1").arg(version.patch);
    }

    const std::optional<HostHardware> hardware = snapshot ? snapshot->hardware : std::nullopt;
    // The order of preference is the engine's snapshot, then the named kernel value, then the
    // placeholder. The kernel is asked only when the engine reported nothing, so this also works
    // when no snapshot arrived.
    const auto fromHardware = [&](const std::optional<QString> &reported, const char *kernelName) {
        if (reported) {
            return *reported; // as the engine said it, even empty
        }
        return sys(QString::fromLatin1(kernelName)).value_or(kMissing);
    };
    const QString chip =
        fromHardware(hardware ? hardware->cpu_model : std::nullopt, "machdep.cpu.brand_string");
    const QString model = fromHardware(hardware ? hardware->model : std::nullopt, "hw.model");

    QString display = kMissing;
    // The count covers all screens, while the size and scale describe the first in the list. Two
    // screens whose first is 1512 by 982 at scale 2 give "2 connected · 1512×982 @ 2×".
    const QList<Screen> screens = m_services.screens();
    if (!screens.isEmpty()) {
        const Screen &first = screens.first();
        display = QStringLiteral("%1 connected · %2×%3 @ %4×")
                      .arg(screens.size())
                      .arg(qint64(std::trunc(first.frame.width())))
                      .arg(qint64(std::trunc(first.frame.height())))
                      .arg(qint64(std::trunc(first.scale)));
    }
    const QString bundle = AppBundle::mainIdentifier();

    return {QStringLiteral("Environment"),
            QStringLiteral("laptopcomputer"),
            {{QStringLiteral("macOS"), system},
             {QStringLiteral("Chip"), chip},
             {QStringLiteral("Model"), model},
             {QStringLiteral("Architecture"), QString::fromLatin1(buildArchitecture())},
             {QStringLiteral("Locale"), m_services.localeName()},
             {QStringLiteral("Bundle"), bundle.isEmpty() ? kMissing : bundle},
             {QStringLiteral("Display"), display}}};
}

QString DoctorViewModel::temperatureText(const std::optional<StatusSnapshot> &snapshot) const
{
    // Without a current reading there is no row text at all, even if stored samples hold older
    // temperatures.
    const std::optional<StatusSnapshot::Temperature> reading =
        snapshot ? snapshot->temperature() : std::nullopt;
    if (!reading) {
        return kMissing;
    }
    QString text =
        reading->sensor + QLatin1Char(' ') + fixedPoint(reading->degrees, 0) + QStringLiteral("°C");
    const QDateTime at = now();
    std::optional<double> peak;
    for (const MenuSample &sample : m_state.metrics().samples()) {
        // Samples from another sensor are skipped, because a peak from a different spot could not
        // be compared with the reading shown. The age limit is inclusive: a sample exactly 300000
        // ms old still counts.
        if (sample.sensor != reading->sensor || sample.date.msecsTo(at) > kPeakWindowMs) {
            continue;
        }
        if (const std::optional<double> value = sample.value(MenuSample::Temperature)) {
            peak = peak ? std::max(*peak, *value) : *value;
        }
    }
    // The peak comes from the stored samples alone. If none matched, the row shows just the
    // current reading.
    if (peak) {
        text += QStringLiteral(" · 5-min peak ") + fixedPoint(*peak, 0) + QStringLiteral("°C");
    }
    return text;
}

DoctorSection DoctorViewModel::system(const std::optional<StatusSnapshot> &snapshot) const
{
    const std::optional<CPUBlock> cpu = snapshot ? snapshot->cpu : std::nullopt;
    const QString usage = cpu ? number(cpu->usage, 1, QStringLiteral("%")) : kMissing;
    // The three averages are replaced by the placeholder one by one, so a single missing value
    // does not hide the others. The core count comes from the host and is appended even without a
    // snapshot.
    const QString load =
        (cpu ? QStringList{number(cpu->load1, 2), number(cpu->load5, 2), number(cpu->load15, 2)}
             : QStringList{kMissing, kMissing, kMissing})
            .join(kComma) +
        QStringLiteral(" (%1 cores)").arg(m_host.activeProcessorCount());

    const std::optional<MemoryBlock> memory = snapshot ? snapshot->memory : std::nullopt;
    QString memoryText;
    // Used and total are both needed for the ratio, and a total below 1 would make share() divide
    // by zero or worse. In any other case the row falls back to the installed memory the host
    // reports.
    if (memory && memory->used && memory->total && *memory->total >= 1) {
        memoryText = gigabytes(*memory->used) + QStringLiteral(" / ") + gigabytes(*memory->total) +
                     share(*memory->used, *memory->total);
    } else {
        memoryText = gigabytes(m_host.physicalMemory()) + QStringLiteral(" total");
    }
    const QString pressure =
        memory && memory->pressure && !memory->pressure->isEmpty() ? *memory->pressure : kMissing;

    QString thermalState = kMissing;
    // An absent state leaves the placeholder in place. The switch has no default, so a state added
    // to the enumeration needs its own case here to be shown.
    if (const std::optional<HostInfo::ThermalState> state = m_host.thermalState()) {
        switch (*state) {
        case HostInfo::ThermalState::Nominal:
            thermalState = QStringLiteral("Nominal");
            break;
        case HostInfo::ThermalState::Fair:
            thermalState = QStringLiteral("Fair");
            break;
        case HostInfo::ThermalState::Serious:
            thermalState = QStringLiteral("Serious");
            break;
        case HostInfo::ThermalState::Critical:
            thermalState = QStringLiteral("Critical");
            break;
        }
    }

    const std::optional<ThermalBlock> thermal = snapshot ? snapshot->thermal : std::nullopt;
    // A speed of zero is treated like a missing one, so a Mac with its fans stopped and one that
    // reports no fan both read "No reading".
    const QString fans = thermal && thermal->fan_speed && *thermal->fan_speed > 0
                             ? fixedPoint(*thermal->fan_speed, 0) + QStringLiteral(" RPM")
                             : QStringLiteral("No reading");

    QString disk = kMissing;
    QString free = kMissing;
    // Asked of the file system itself, so these two rows work without the engine. A size of zero
    // would break the percentage and leaves both at the placeholder. With a size of 500 GB and 140
    // GB free, used is 360 GB and the share 72%.
    if (const std::optional<FileSystemSpace> space =
            m_services.fileSystemSpace(QStringLiteral("/"));
        space && space->size > 0) {
        const qint64 used = space->size - space->free;
        disk = gigabytes(used) + QStringLiteral(" / ") + gigabytes(space->size) +
               share(used, space->size);
        free = gigabytes(space->free);
    }

    QString battery = kMissing;
    // Only the first battery is described. join() leaves out whatever it lacks, so a battery with
    // just a percentage and a cycle count reads like "85% · 120 cycles".
    if (snapshot && snapshot->batteries && !snapshot->batteries->isEmpty()) {
        const BatteryBlock &first = snapshot->batteries->first();
        const auto suffixed = [](const std::optional<qint64> &value, const QString &suffix) {
            return value ? std::optional<QString>(QString::number(*value) + suffix) : std::nullopt;
        };
        battery =
            join({suffixed(first.percent, QStringLiteral("%")), first.status,
                  first.health ? std::optional<QString>(QStringLiteral("Health ") + *first.health)
                               : std::nullopt,
                  suffixed(first.cycle_count, QStringLiteral(" cycles"))},
                 kDot);
    }

    QString uptime;
    // The engine's own wording wins. The fallback does not roll hours over into days: 93784
    // seconds give 93784 / 3600 = 26 hours and 1563 % 60 = 3 minutes, so "26h 3m".
    if (snapshot && snapshot->uptime) {
        uptime = *snapshot->uptime;
    } else {
        const qint64 seconds = qint64(m_host.systemUptime());
        uptime = QStringLiteral("%1h %2m").arg(seconds / 3600).arg((seconds / 60) % 60);
    }

    const QString health =
        snapshot ? join({snapshot->health_score
                             ? std::optional<QString>(QString::number(*snapshot->health_score) +
                                                      QStringLiteral("/100"))
                             : std::nullopt,
                         snapshot->health_score_msg},
                        kDot)
                 : kMissing;

    const QList<ProcessBlock> &processes = m_state.metrics().processes();
    QStringList top;
    // Takes the first five in the order the metrics hold them; nothing is sorted here. A process
    // without a name is listed as "Process", and one without a CPU figure by its name alone.
    for (qsizetype i = 0; i < std::min<qsizetype>(processes.size(), 5); ++i) {
        const ProcessBlock &process = processes.at(i);
        QString entry = process.name.value_or(QStringLiteral("Process"));
        if (process.cpu) {
            entry += QLatin1Char(' ') + fixedPoint(*process.cpu, 1) + QLatin1Char('%');
        }
        top.append(entry);
    }

    // Mounts and interface names are collected as optionals so that join() can drop the unnamed
    // ones and supply the placeholder for an empty list.
    QList<std::optional<QString>> mounts;
    if (snapshot && snapshot->disks) {
        for (const DiskBlock &entry : *snapshot->disks) {
            mounts.append(entry.mount);
        }
    }
    QList<std::optional<QString>> interfaces;
    if (snapshot && snapshot->network) {
        for (const NetworkBlock &entry : *snapshot->network) {
            interfaces.append(entry.name);
        }
    }

    return {QStringLiteral("System"),
            QStringLiteral("gauge.with.needle"),
            {{QStringLiteral("CPU"), usage},
             {QStringLiteral("Load avg"), load},
             {QStringLiteral("Memory"), memoryText},
             {QStringLiteral("Memory pressure"), pressure},
             {QStringLiteral("Thermal state"), thermalState},
             {QStringLiteral("Temperature sensors"), temperatureText(snapshot)},
             {QStringLiteral("Fans"), fans},
             {QStringLiteral("Disk /"), disk},
             {QStringLiteral("Free storage"), free},
             {QStringLiteral("Battery"), battery},
             {QStringLiteral("Uptime"), uptime},
             {QStringLiteral("Health score"), health},
             {QStringLiteral("Top processes"), top.isEmpty() ? kMissing : top.join(kDot)},
             {QStringLiteral("Volumes"), join(mounts, kComma)},
             {QStringLiteral("Network"), join(interfaces, kComma)}}};
}

// ---- Permissions, Configuration, Security, runtime

QString DoctorViewModel::locationText(int authorization)
{
    // The argument is the weather service's authorization value cast to int by
    // permissionSection(), so these numbers must stay in step with that enumeration. A value
    // outside 0 to 3 reads "Unknown".
    switch (authorization) {
    case 0:
        return QStringLiteral("Not requested");
    case 1:
        return QStringLiteral("Restricted");
    case 2:
        return QStringLiteral("Denied or Location Services off");
    case 3:
        return kGranted;
    default:
        return QStringLiteral("Unknown");
    }
}

DoctorSection DoctorViewModel::permissionSection()
{
    // Runs before the authorization is read further down, so whatever the check updates before
    // returning already shows in the location row. This makes building the section more than a
    // plain read, both at the end of a check and on each permission refresh.
    m_services.weatherReturnCheck();
    QString disk;
    switch (m_services.diskAccess()) {
    case PermissionsHelper::DiskAccess::Granted:
        disk = kGranted;
        break;
    case PermissionsHelper::DiskAccess::Denied:
        disk = QStringLiteral("Access blocked · If already enabled, quit and reopen Kelvo");
        break;
    case PermissionsHelper::DiskAccess::Unknown:
        disk = QStringLiteral("Unknown · Verify in System Settings");
        break;
    }
    return {kPermissionsTitle,
            QStringLiteral("lock.fill"),
            {{QStringLiteral("Full Disk Access"), disk},
             {QStringLiteral("Accessibility"),
              m_services.accessibilityTrusted() ? kGranted : QStringLiteral("Not granted")},
             {QStringLiteral("Location (weather)"),
              locationText(int(m_state.weather().authorization()))}}};
}

DoctorSection DoctorViewModel::configuration(const EngineFacts &facts) const
{
    // The temperature is optional: with no conditions, or conditions without one, the row ends
    // after the scene name. A reading of 11.6 would add "12°C".
    const std::optional<WeatherSnapshot> &conditions = m_state.conditions();
    const QString theme =
        join({m_state.themeMode().isAuto() ? QStringLiteral("Auto") : QStringLiteral("Manual"),
              m_state.sceneName(),
              conditions && conditions->temperatureC
                  ? std::optional<QString>(fixedPoint(*conditions->temperatureC, 0) +
                                           QStringLiteral("°C"))
                  : std::nullopt},
             kDot);
    const auto onOff = [](bool on) { return on ? QStringLiteral("On") : QStringLiteral("Off"); };
    return {QStringLiteral("Configuration"),
            QStringLiteral("gearshape"),
            {{QStringLiteral("Kelvo engine"),
              facts.found ? QStringLiteral("Installed") : QStringLiteral("Not found")},
             {QStringLiteral("Engine version"), facts.version},
             {QStringLiteral("Command check"), facts.commandCheck},
             {QStringLiteral("Delete mode"),
              QStringLiteral("Sweep permanently deletes · Apps asks before removal")},
             {QStringLiteral("Menu bar HUD"), m_state.stayInMenuBar()
                                                  ? QStringLiteral("Stay in menu bar")
                                                  : QStringLiteral("While running")},
             {QStringLiteral("Hide Dock"), onOff(m_state.hideDockIcon())},
             {QStringLiteral("Theme"), theme},
             {QStringLiteral("AI cleanup"),
              facts.found ? QStringLiteral("Available in Sweep") : QStringLiteral("Unavailable")},
             {QStringLiteral("Keep Screen On"), onOff(m_services.keepScreenOn())},
             {QStringLiteral("WiFi Low Latency"),
              m_services.wifiLowLatency() ? QStringLiteral("Active") : QStringLiteral("Off")}}};
}

QString DoctorViewModel::execution() const
{
    const std::optional<QByteArray> translated =
        m_services.kernelValue(QStringLiteral("sysctl.proc_translated"));
    // The value is used only if its size is exactly that of a 32-bit integer. It is copied out
    // with memcpy because the byte array gives no guarantee of alignment for one. A missing value,
    // another size or anything but 1 is reported as native.
    qint32 value = 0;
    if (translated && translated->size() == qsizetype(sizeof value)) {
        std::memcpy(&value, translated->constData(), sizeof value);
        if (value == 1) {
            return QStringLiteral("Rosetta · x86_64");
        }
    }
    return QStringLiteral("Native · ") + QString::fromLatin1(buildArchitecture());
}

QString DoctorViewModel::sandbox() const
{
    const std::optional<QVariant> value =
        m_services.entitlement(QStringLiteral("com.apple.security.app-sandbox"));
    // No answer about the entitlement is kept apart from a negative one. An entitlement that is
    // present but false, or not a boolean, reads "No".
    if (!value) {
        return kMissing;
    }
    return value->typeId() == QMetaType::Bool && value->toBool() ? QStringLiteral("Yes")
                                                                 : QStringLiteral("No");
}

DoctorSection DoctorViewModel::security(const EngineFacts &facts) const
{
    const std::optional<QUrl> feed = m_services.feed();
    return {QStringLiteral("Security"),
            QStringLiteral("checkmark.shield"),
            {{QStringLiteral("SIP"), facts.sip},
             {QStringLiteral("Architecture mode"), execution()},
             {QStringLiteral("Sandboxed"), sandbox()},
             {QStringLiteral("Update feed"), feed ? feed->toString() : kMissing}}};
}

QString DoctorViewModel::operationLogState() const
{
    const QString path = m_state.operationLog().url();
    // The tests run from absent to unopenable to undecodable, so a log that was not written yet is
    // not reported as damaged.
    if (path.isEmpty() || !QFileInfo::exists(path)) {
        return QStringLiteral("No log yet");
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return QStringLiteral("Unreadable");
    }
    const QByteArray bytes = file.readAll();
    // readAll() returns what it got even when reading stops early, so the error has to be asked
    // for separately before the bytes are judged.
    if (file.error() != QFileDevice::NoError) {
        return QStringLiteral("Unreadable");
    }
    return OperationLogStore::decodes(bytes) ? QStringLiteral("OK") : QStringLiteral("Unreadable");
}

DoctorSection DoctorViewModel::runtime(const EngineFacts &facts) const
{
    const QString version = EngineDisplay::appVersion() + QStringLiteral(" (build ") +
                            m_services.bundleVersion().value_or(kMissing) + QLatin1Char(')');
    return {QStringLiteral("Kelvo runtime"),
            QStringLiteral("shippingbox"),
            {{QStringLiteral("App version"), version},
             {QStringLiteral("Operations log"), operationLogState()},
             {QStringLiteral("Recent operations"),
              QStringLiteral("%1 in Kelvo log").arg(m_state.operationLog().entries().size())},
             {QStringLiteral("Engine history sessions"), facts.sessions}}};
}

// ---- the check

void DoctorViewModel::readVersionOutput(const QString &output, EngineFacts &facts)
{
    // Escape codes go first, because one at the start of a line would keep its key from matching
    // below.
    QString text = EngineDisplay::stripEscapeCodes(output);
    // Current releases end their lines with "\r\n" and start with a blank one.
    text.remove(QLatin1Char('\r'));
    QStringList lines;
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        if (!line.trimmed().isEmpty()) {
            lines.append(line);
        }
    }
    // Output with nothing but blank lines leaves the facts untouched, just as a failed run does.
    if (lines.isEmpty()) {
        return;
    }
    facts.version = EngineDisplay::version(lines.first());
    static const QStringList kExtra{QStringLiteral("Kernel"), QStringLiteral("Install"),
                                    QStringLiteral("Shell")};
    // The first non-blank line is the version itself, so the search starts at the second. The key
    // is everything before the first colon and must match exactly, including case and leading
    // spaces.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QString &line = lines.at(i);
        const QString key = line.section(QLatin1Char(':'), 0, 0);
        if (kExtra.contains(key)) {
            // The whole line is kept, so "Shell: /bin/zsh" becomes a further line of the version
            // row.
            facts.version += QLatin1Char('\n') + line;
        } else if (key == QLatin1String("SIP")) {
            // Skips the four characters of "SIP:" and then trims spaces and tabs at both ends:
            // "SIP: enabled" gives "enabled". If several such lines appear, the last one wins.
            QString sip = line.mid(4);
            while (!sip.isEmpty() && (sip.front() == u' ' || sip.front() == u'\t')) {
                sip.remove(0, 1);
            }
            while (!sip.isEmpty() && (sip.back() == u' ' || sip.back() == u'\t')) {
                sip.chop(1);
            }
            facts.sip = sip;
        }
    }
}

QString DoctorViewModel::sessionCount(const QString &history)
{
    // An empty array counts as "0", a real answer. Invalid JSON, a top level that is not an
    // object, or "sessions" that is not an array gives the placeholder.
    const QJsonDocument document = QJsonDocument::fromJson(history.toUtf8());
    if (!document.isObject()) {
        return kMissing;
    }
    const QJsonValue sessions = document.object().value(QStringLiteral("sessions"));
    return sessions.isArray() ? QString::number(sessions.toArray().size()) : kMissing;
}

QFuture<void> DoctorViewModel::probe()
{
    // One check at a time. A second caller gets a future that is already finished, not the one of
    // the running check, so its completion does not mean a new report is ready.
    if (m_busy) {
        return finished();
    }
    // Set before the signal so that listeners see the busy state when they query the model.
    m_busy = true;
    emit changed();

    auto check = std::make_shared<Check>();
    check->promise.start();
    // Every step holds the model, so a check ends (and clears busy) after its screen is gone.
    // The continuations run on the GUI thread; a step whose future is already finished runs at
    // once.
    auto self = shared_from_this();
    m_services.resolveEngine().then(this,
                                    [self, check](const QFuture<std::optional<QString>> &lookup) {
                                        // The empty fallback makes a lookup without a usable
                                        // result count as "not found", so the check goes on
                                        // without the engine.
                                        check->engine = resultOr(lookup, std::optional<QString>());
                                        check->facts.found = check->engine.has_value();
                                        // The collection may deliver at once and call
                                        // finishIfDone() from inside this call. The engine strand
                                        // is not marked done yet at that point, so the report is
                                        // still built just once, by the strand that ends second.
                                        self->collectSnapshot(check);
                                        if (check->engine) {
                                            self->runVersion(check);
                                        } else {
                                            check->engineDone = true;
                                            self->finishIfDone(check);
                                        }
                                    });
    return check->promise.future();
}

void DoctorViewModel::collectSnapshot(const std::shared_ptr<Check> &check)
{
    // The state is gone, so this strand is marked done with no snapshot. Without that the check
    // would never end and the model would stay busy.
    if (!m_alive) {
        check->snapshotDone = true;
        finishIfDone(check);
        return;
    }
    LiveHostMetrics &metrics = m_state.metrics();
    metrics.collect();
    auto self = shared_from_this();
    const auto deliver = [self, check] {
        // Tested again because the state can go away while the collection runs.
        if (self->m_alive) {
            check->snapshot = self->m_state.metrics().snapshot();
        }
        check->snapshotDone = true;
        self->finishIfDone(check);
    };
    // With no pass under way there is nothing to wait for, and the snapshot at hand is used. The
    // future is copied because then() cannot be called on a const one. The continuation takes the
    // future itself, so it also runs when the pass ended in an exception.
    if (const std::optional<QFuture<void>> &pass = metrics.collection()) {
        QFuture<void>(*pass).then(this, [deliver](const QFuture<void> &) { deliver(); });
    } else {
        deliver();
    }
}

void DoctorViewModel::runVersion(const std::shared_ptr<Check> &check)
{
    auto self = shared_from_this();
    m_services.runEngine(*check->engine, {QStringLiteral("--version")})
        .then(this, [self, check](const QFuture<QString> &run) {
            // A failed run leaves the version facts alone, and the chain moves on to the help call
            // either way.
            if (const std::optional<QString> text = output(run)) {
                readVersionOutput(*text, check->facts);
            }
            self->runHelp(check);
        });
}

void DoctorViewModel::runHelp(const std::shared_ptr<Check> &check)
{
    auto self = shared_from_this();
    m_services.runEngine(*check->engine, {QStringLiteral("--help")})
        .then(this, [self, check](const QFuture<QString> &run) {
            // Only success matters here; the help text is discarded, and an empty one still counts
            // as "Responding".
            check->facts.commandCheck =
                output(run) ? QStringLiteral("Responding") : QStringLiteral("Unavailable");
            self->runHistory(check);
        });
}

void DoctorViewModel::runHistory(const std::shared_ptr<Check> &check)
{
    auto self = shared_from_this();
    m_services.history().then(this, [self, check](const QFuture<QString> &run) {
        if (const std::optional<QString> text = output(run)) {
            check->facts.sessions = sessionCount(*text);
        }
        // Marks the end of the engine strand whether or not the history could be read. Leaving
        // this out on failure would keep the check open forever.
        check->engineDone = true;
        self->finishIfDone(check);
    });
}

void DoctorViewModel::finishIfDone(const std::shared_ptr<Check> &check)
{
    // Called at the end of both strands; the first to arrive returns here. All of it runs on the
    // GUI thread, so the plain flags need no lock.
    if (!check->engineDone || !check->snapshotDone) {
        return;
    }
    // Without the state the sections cannot be built, so the previous report and its time stay as
    // they are. Busy is still cleared and the promise finished for whoever waits on the check.
    if (!m_alive) {
        m_busy = false;
        emit changed();
        check->promise.finish();
        return;
    }
    const DoctorSection permissions = permissionSection();
    const DoctorSection configurationSection = configuration(check->facts);
    const DoctorSection securitySection = security(check->facts);
    const DoctorSection runtimeSection = runtime(check->facts);
    // The list is replaced in one go, so until this point the view keeps showing the previous
    // report and never a half-filled one.
    m_sections = {environment(check->snapshot), system(check->snapshot), permissions,
                  configurationSection,         securitySection,         runtimeSection};
    m_checked = now();
    // The sections, the time and the busy flag are all settled before the signal, because
    // listeners read them from the model. The promise is finished last, so a continuation waiting
    // on it can start another check.
    m_busy = false;
    emit changed();
    check->promise.finish();
}

void DoctorViewModel::refreshPermissions()
{
    if (!m_alive) {
        return;
    }
    const auto found =
        std::find_if(m_sections.begin(), m_sections.end(), [](const DoctorSection &section) {
            return section.title == kPermissionsTitle;
        });
    // Before the first completed check there is no section to update, so the permissions are not
    // queried either.
    if (found == m_sections.end()) {
        return;
    }
    // Kept as an index because permissionSection() runs next; unlike an iterator, an index does
    // not depend on the list's storage staying where it is.
    const qsizetype at = found - m_sections.begin();
    DoctorSection fresh = permissionSection();
    // The view asks repeatedly after an activation, so unchanged rows end here without a signal
    // and spare it a rebuild. When they do change, the time of the last check is left alone.
    if (fresh.rows == m_sections.at(at).rows) {
        return;
    }
    m_sections[at] = std::move(fresh);
    emit changed();
}

} // namespace kelvo
