/*
 * Turns one snapshot, with samples and log entries where needed, into the finished texts of the
 * panel. The functions keep no state and read no clock: the caller passes in the current time, the
 * last error and the held rows. Each card starts from titled and fills in what its readings allow,
 * so one absent reading doesn't blank the others. For the process list, the result of held is what
 * the caller later gives to rows to freeze it.
 */
#include "app/menubar/MenuBarReadings.h"

#include "core/models/ByteFormatting.h"
#include "core/models/HistoryGraphInput.h"
#include "core/models/ReadingFormat.h"

#include <algorithm>

namespace kelvo::MenuBarReadings {

namespace {

const QString kDash = QStringLiteral("—");
// Memory is shown in binary units and disk space in decimal ones, so the two must not be swapped:
// 17179869184 bytes are 16.00 GiB but 17.18 GB.
constexpr double kGiB = 1073741824.0;
constexpr double kGB = 1e9;

QString number(qint64 value)
{
    return QString::number(value);
}

QString gigabytes(qint64 bytes)
{
    return QString::asprintf("%.2f GB", double(bytes) / kGB);
}

Card titled(int series, const QString &title)
{
    Card c;
    c.series = series;
    c.title = title;
    return c;
}

// Gives null for an absent list and for an empty one, so callers test once. The pointer reaches
// into the caller's list and is valid only as long as that list is alive and unchanged.
template <typename T> const T *first(const std::optional<QList<T>> &list)
{
    return list && !list->isEmpty() ? &list->first() : nullptr;
}

} // namespace

Header header(const Snapshot &snapshot, const std::optional<QString> &lastError)
{
    Header h;
    // Tests for presence, not for a value above zero, so a score of 0 shows as 0 and not as a
    // dash.
    h.score = snapshot && snapshot->health_score ? number(*snapshot->health_score) : kDash;
    // The snapshot's own message comes first, even when an error is also set. Without a message,
    // an error reads as Offline and no error as still waiting.
    if (snapshot && snapshot->health_score_msg)
        h.state = *snapshot->health_score_msg;
    else
        h.state = lastError ? QStringLiteral("Offline") : QStringLiteral("Reading…");

    const HostHardware *hardware = snapshot && snapshot->hardware ? &*snapshot->hardware : nullptr;
    // Removes the trailing space along with the word, so "MacBook Pro" becomes "Pro". Each of the
    // four chips has a fallback, which keeps their number and order fixed.
    h.chips << (hardware && hardware->model
                    ? QString(*hardware->model).remove(QStringLiteral("MacBook "))
                    : QStringLiteral("Mac"));
    h.chips << (snapshot && snapshot->memory && snapshot->memory->total
                    ? QString::asprintf("%.0f GiB", double(*snapshot->memory->total) / kGiB)
                    : kDash);
    h.chips << (hardware && hardware->os_version ? *hardware->os_version : QStringLiteral("macOS"));
    h.chips << (snapshot && snapshot->uptime ? QStringLiteral("up ") + *snapshot->uptime : kDash);
    return h;
}

Card cpu(const Snapshot &snapshot)
{
    Card c = titled(MenuSample::CPU, QStringLiteral("CPU"));
    const CPUBlock *block = snapshot && snapshot->cpu ? &*snapshot->cpu : nullptr;
    c.value = ReadingFormat::percent(block ? block->usage : std::nullopt);
    if (block && block->load1)
        c.subtitle = QString::asprintf("Load %.1f", *block->load1);
    QStringList parts;
    if (snapshot && snapshot->thermal && snapshot->thermal->cpu_temp)
        parts << ReadingFormat::degrees(snapshot->thermal->cpu_temp);
    if (block && block->core_count)
        parts << number(*block->core_count) + QStringLiteral(" cores");
    // Only the parts present are joined, so a lone temperature or core count has no stray
    // separator.
    c.detail = parts.join(QStringLiteral(" · "));
    return c;
}

Card gpu(const Snapshot &snapshot)
{
    Card c = titled(MenuSample::GPU, QStringLiteral("GPU"));
    // Only the first GPU listed is shown.
    const GPUBlock *block = snapshot ? first(snapshot->gpu) : nullptr;
    const std::optional<double> usage = block ? block->usage : std::nullopt;
    c.value = ReadingFormat::percent(usage);
    // The subtitle stays empty without a reading, so Idle means a measured load of zero or less,
    // not a missing one.
    if (usage)
        c.subtitle = *usage > 0 ? QStringLiteral("Active") : QStringLiteral("Idle");
    // A temperature takes precedence over the GPU's name, and the fixed text appears only when
    // both are absent.
    if (snapshot && snapshot->thermal && snapshot->thermal->gpu_temp)
        c.detail = QStringLiteral("GPU ") + ReadingFormat::degrees(snapshot->thermal->gpu_temp);
    else if (block && block->name)
        c.detail = *block->name;
    else
        c.detail = QStringLiteral("No GPU sensor");
    return c;
}

Card memory(const Snapshot &snapshot)
{
    Card c = titled(MenuSample::Memory, QStringLiteral("MEM"));
    const MemoryBlock *block = snapshot && snapshot->memory ? &*snapshot->memory : nullptr;
    c.value = ReadingFormat::percent(block ? block->used_percent : std::nullopt);
    if (block && block->pressure)
        c.subtitle = *block->pressure;
    // Needs both figures, since one without the other can't form the pair.
    if (block && block->used && block->total)
        c.detail = QString::asprintf("%.2f / %.2f GiB", double(*block->used) / kGiB,
                                     double(*block->total) / kGiB);
    else
        c.detail = kDash;
    return c;
}

Card disk(const Snapshot &snapshot)
{
    Card c = titled(MenuSample::FreeDisk, QStringLiteral("Free space"));
    // Held by value because startupDisk returns a temporary, and a pointer into it would dangle.
    const std::optional<DiskBlock> block = snapshot ? snapshot->startupDisk() : std::nullopt;
    c.value = kDash;
    c.detail = kDash;
    if (!block)
        return c;
    if (block->used_percent)
        c.subtitle = ReadingFormat::percent(block->used_percent) + QStringLiteral(" used");
    // Free space is worked out as total minus used, and the size check keeps it from going
    // negative. With 500 GB in total and 320 GB used, the value is "180.00 GB" and the detail
    // "320.00 GB / 500.00 GB". Otherwise both keep their dashes, though the percentage above may
    // still show.
    if (block->used && block->total && *block->total >= *block->used) {
        c.value = gigabytes(*block->total - *block->used);
        c.detail = gigabytes(*block->used) + QStringLiteral(" / ") + gigabytes(*block->total);
    }
    return c;
}

Card network(const Snapshot &snapshot, const std::optional<WiFiSignal> &wifi)
{
    Card c = titled(MenuSample::Network, QStringLiteral("Network"));
    const std::optional<NetworkBlock> iface =
        snapshot ? snapshot->networkInterface() : std::nullopt;
    const QString name = iface && iface->name ? *iface->name : QString();
    // Converts one direction's rate to bytes and passes a missing rate on as missing, so that it
    // isn't shown as zero.
    const auto rate = [&](const std::optional<double> &mbs) -> std::optional<double> {
        if (!iface || !mbs)
            return std::nullopt;
        return *mbs * ReadingFormat::kBytesPerEngineMegabyte;
    };
    // The sum needs both directions, and neither may be negative. With only one present the value
    // is a dash, while the detail line still shows that direction by itself.
    const bool both = iface && iface->rx_rate_mbs && iface->tx_rate_mbs;
    const double rx = both ? iface->rx_rate_mbs.value_or(0) : 0;
    const double tx = both ? iface->tx_rate_mbs.value_or(0) : 0;
    c.value = both && rx >= 0 && tx >= 0
                  ? ReadingFormat::speed((rx + tx) * ReadingFormat::kBytesPerEngineMegabyte)
                  : kDash;
    // The signal strength is shown only if it belongs to the interface on the card. With Wi-Fi on
    // en0 and the card showing en5, the subtitle is "en5".
    c.subtitle = wifi && iface && wifi->interface == name
                     ? QString::number(wifi->rssi) + QStringLiteral(" dBm")
                     : name;
    c.detail = QStringLiteral("↑ ") +
               ReadingFormat::speed(rate(iface ? iface->tx_rate_mbs : std::nullopt)) +
               QStringLiteral("  ↓ ") +
               ReadingFormat::speed(rate(iface ? iface->rx_rate_mbs : std::nullopt));
    c.toolTip = name.isEmpty() ? QStringLiteral("Busiest interface") : name;
    return c;
}

QString thermalStateText(ThermalState::Level state)
{
    switch (state) {
    case ThermalState::Nominal:
        return QStringLiteral("Normal");
    case ThermalState::Fair:
        return QStringLiteral("Fair");
    case ThermalState::Serious:
        return QStringLiteral("Serious");
    case ThermalState::Critical:
        return QStringLiteral("Critical");
    case ThermalState::Unknown:
        break;
    }
    return {};
}

std::optional<double> fiveMinutePeak(const QList<MenuSample> &samples, const QString &sensor,
                                     const QDateTime &now)
{
    std::optional<double> peak;
    for (const MenuSample &sample : samples) {
        const std::optional<double> &v = sample.values[MenuSample::Temperature];
        // Another sensor's samples are skipped so that the peak doesn't mix sensors. A sample
        // exactly 300000 ms old still counts, and so does one dated after now, whose age is
        // negative. With 71 degrees at 299 s and 90 at 301 s, the peak is 71.
        if (!v || sample.sensor != sensor || sample.date.msecsTo(now) > 300'000)
            continue;
        if (!peak || *v > *peak)
            peak = *v;
    }
    return peak;
}

Card thermal(const Snapshot &snapshot, const QList<MenuSample> &samples, const QDateTime &now,
             ThermalState::Level state)
{
    Card c = titled(MenuSample::Temperature, QStringLiteral("Thermal"));
    const auto reading = snapshot ? snapshot->temperature() : std::nullopt;
    c.value = ReadingFormat::degrees(reading ? std::optional(reading->degrees) : std::nullopt);
    c.subtitle = thermalStateText(state);
    if (reading) {
        // The peak is taken from the samples alone, for the same sensor as the current reading.
        // That reading counts towards it only once it is among them.
        c.detail = reading->sensor + QStringLiteral(" · 5m peak ") +
                   ReadingFormat::degrees(fiveMinutePeak(samples, reading->sensor, now));
    } else {
        c.detail = QStringLiteral("No sensor reading");
    }
    return c;
}

Battery battery(const Snapshot &snapshot)
{
    Battery b;
    // Only the first battery is described. The power figures come from the thermal block, so they
    // can appear without any battery.
    const BatteryBlock *cell = snapshot ? first(snapshot->batteries) : nullptr;
    const ThermalBlock *thermal = snapshot && snapshot->thermal ? &*snapshot->thermal : nullptr;
    if (cell && cell->cycle_count)
        b.cycles = number(*cell->cycle_count) + QStringLiteral(" cycles");
    // A capacity of 0 is treated as missing, and the battery's health text is used instead if
    // there is one.
    if (cell && cell->capacity && *cell->capacity > 0)
        b.health = number(*cell->capacity) + QStringLiteral("% health");
    else if (cell && cell->health)
        b.health = *cell->health;
    b.charge = cell && cell->percent ? number(*cell->percent) + QStringLiteral("%") : kDash;

    QStringList status;
    if (cell && cell->status)
        status << *cell->status;
    // Zero watts adds nothing to the status, so no "0 W adapter" appears.
    if (thermal && thermal->adapter_power && *thermal->adapter_power > 0)
        status << QString::asprintf("%.0f W adapter", *thermal->adapter_power);
    b.status = status.join(QStringLiteral(" · "));

    // The notice about missing data appears only with neither a power figure nor a battery. With a
    // battery but no figure, the line stays empty.
    if (thermal && thermal->system_power && *thermal->system_power > 0)
        b.power = QString::asprintf("System draw  %.1f W", *thermal->system_power);
    else if (!cell)
        b.power = QStringLiteral("Battery data unavailable");
    return b;
}

QList<ProcessBlock> rows(const std::optional<QList<ProcessBlock>> &held,
                         const QList<ProcessBlock> &processes, const Snapshot &snapshot,
                         bool memorySort)
{
    QList<ProcessBlock> source;
    if (held)
        source = *held;
    else if (!processes.isEmpty())
        source = processes;
    else if (snapshot && snapshot->top_processes)
        source = *snapshot->top_processes;
    if (memorySort) {
        // Sorting detaches the implicitly shared list, so the held rows and the snapshot keep
        // their own order. The comparison has to be strict, because sorting with one that holds
        // for equal values is undefined.
        std::stable_sort(source.begin(), source.end(),
                         [](const ProcessBlock &a, const ProcessBlock &b) {
                             return a.memory_bytes.value_or(0) > b.memory_bytes.value_or(0);
                         });
    }
    return source;
}

// Uses the same precedence as rows does without held rows, so the list doesn't jump at the moment
// it freezes. A top-process list that is present but empty still freezes, as an empty list.
std::optional<QList<ProcessBlock>> held(const QList<ProcessBlock> &processes,
                                        const Snapshot &snapshot)
{
    if (!processes.isEmpty())
        return processes;
    if (snapshot && snapshot->top_processes)
        return *snapshot->top_processes;
    return std::nullopt;
}

QString processTitle(bool paused)
{
    return paused ? QStringLiteral("Top Processes · Paused") : QStringLiteral("Top Processes");
}

ProcessRow processRow(const ProcessBlock &process)
{
    ProcessRow row;
    const QString pid = QString::number(process.pid);
    // The process id is always there, so a process without a name can still be told apart, for
    // example as "PID 412".
    row.name = process.name ? *process.name : QStringLiteral("PID ") + pid;
    row.memory = process.memory_bytes ? ByteFormatting::fileSize(*process.memory_bytes) : kDash;
    row.cpu = process.cpu ? QString::asprintf("%.0f%%", *process.cpu) : kDash;
    // Compares the unrounded figure: 49.6 is displayed as "50%" but isn't busy. The figure is per
    // core, so a process using several cores can exceed 100.
    row.busy = process.cpu && *process.cpu >= 50;
    row.toolTip = process.name.value_or(QString()) + QStringLiteral(" · PID ") + pid +
                  QStringLiteral(" · Resident memory · CPU per core");
    return row;
}

int completed(const QList<HistoryEntry> &entries, const QString &kind)
{
    int count = 0;
    for (const HistoryEntry &entry : entries) {
        // The kind must match exactly, including upper and lower case. Kinds other than the two
        // below count every matching entry.
        if (entry.kind != kind)
            continue;
        // The trailing space is part of the test: "Uninstalled Notes" counts, while "Uninstall
        // failed" doesn't.
        if (kind == QLatin1String("uninstall") &&
            !entry.summary.startsWith(QLatin1String("Uninstalled ")))
            continue;
        if (kind == QLatin1String("Optimize") &&
            (entry.summary.contains(QLatin1String("Remove profiles separately")) ||
             entry.summary.startsWith(QLatin1String("0 preferences"))))
            continue;
        ++count;
    }
    return count;
}

// The version goes in as given, so any prefix it carries is shown too.
QString updateBanner(const QString &version)
{
    return QStringLiteral("Kelvo ") + version + QStringLiteral(" available · View update");
}

QString errorLine(const QString &error)
{
    return QStringLiteral("Readings unavailable · ") + error;
}

} // namespace kelvo::MenuBarReadings
