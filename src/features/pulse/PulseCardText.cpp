/*
 * Turns an optional status snapshot into the finished strings of the Pulse cards. The card
 * builders take pointers to the blocks they need through block() and first(), null where data is
 * missing, then format what is there and show a dash, a fallback text or nothing for the rest.
 * join() drops absent parts, so builders can hand it optionals unchecked. No state is kept between
 * calls; what thermal() says about the past comes from the frame's samples through peak().
 */
#include "features/pulse/PulseCardText.h"

#include "core/models/HistoryGraphInput.h"
#include "core/models/ReadingFormat.h"
#include "features/pulse/PulseFrame.h"

#include <algorithm>

namespace kelvo::PulseCardText {
namespace {

const QString kDash = QStringLiteral("—");
// Memory is shown in binary units and disks in decimal ones: 8589934592 bytes read "8.00 GiB" from
// gib() but "8.59 GB" from gb().
constexpr double kGiB = 1073741824.0;
constexpr double kGB = 1e9;
constexpr double kEngineMB = ReadingFormat::kBytesPerEngineMegabyte;

QString pct(std::optional<double> value)
{
    return ReadingFormat::percent(value);
}

QString temp(std::optional<double> value)
{
    return ReadingFormat::degrees(value);
}

QString speed(std::optional<double> bytesPerSecond)
{
    return ReadingFormat::speed(bytesPerSecond);
}

QString gib(qint64 bytes)
{
    return QString::asprintf("%.2f GiB", double(bytes) / kGiB);
}

QString gb(qint64 bytes)
{
    return QString::asprintf("%.2f GB", double(bytes) / kGB);
}

} // namespace

std::optional<QString> cores(std::optional<qint64> count)
{
    if (!count) {
        return std::nullopt;
    }
    return QString::number(*count) + QStringLiteral(" cores");
}

// An absent part disappears together with its separator, while a present but empty string is kept.
// With no part left the result is an empty string, not a dash.
QString join(const QList<std::optional<QString>> &parts)
{
    QStringList kept;
    for (const auto &part : parts) {
        if (part) {
            kept << *part;
        }
    }
    return kept.join(QStringLiteral(" · "));
}

Chart chart(const QList<MenuSample> &history, const std::optional<StatusSnapshot> &snapshot,
            int series)
{
    return Chart{HistoryGraphInput::points(history, snapshot, series),
                 HistoryGraphInput::percentage(series)};
}

// Blocks are read through pointers, never copied into local optionals.
template <typename T> const T *block(const std::optional<T> &value)
{
    // The pointer leads into the caller's optional and is valid only as long as that lives. Hence
    // network() and thermal() first store the value they pick in a named local; passing the
    // temporary directly would leave the pointer dangling.
    return value ? &*value : nullptr;
}

template <typename T> const T *first(const std::optional<QList<T>> &list)
{
    // A missing list and an empty one both give null. Entries after the first are ignored, so a
    // second GPU or battery does not appear.
    return list && !list->isEmpty() ? &list->first() : nullptr;
}

Metric cpu(const std::optional<StatusSnapshot> &s)
{
    const CPUBlock *cpu = s ? block(s->cpu) : nullptr;
    const ThermalBlock *thermal = s ? block(s->thermal) : nullptr;
    QList<std::optional<QString>> line;
    // cores() returns an optional, so it can be added unchecked; the load needs its own test
    // because it is formatted here. 8 cores and a load of 2.34 give "8 cores · Load avg 2.3".
    line << cores(cpu ? cpu->core_count : std::nullopt);
    if (cpu && cpu->load1) {
        line << QString::asprintf("Load avg %.1f", cpu->load1.value());
    }
    return Metric{
        QStringLiteral("CPU"),
        QStringLiteral("cpu"),
        temp(thermal ? thermal->cpu_temp : std::nullopt),
        pct(cpu ? cpu->usage : std::nullopt),
        join(line),
    };
}

Metric gpu(const std::optional<StatusSnapshot> &s)
{
    const GPUBlock *gpu = s ? first(s->gpu) : nullptr;
    const ThermalBlock *thermal = s ? block(s->thermal) : nullptr;
    return Metric{
        QStringLiteral("GPU"),
        QStringLiteral("square.stack.3d.up"),
        temp(thermal ? thermal->gpu_temp : std::nullopt),
        pct(gpu ? gpu->usage : std::nullopt),
        join({cores(gpu ? gpu->core_count : std::nullopt), gpu ? gpu->name : std::nullopt}),
    };
}

Metric memory(const std::optional<StatusSnapshot> &s)
{
    const MemoryBlock *m = s ? block(s->memory) : nullptr;
    QList<std::optional<QString>> line;
    // Used memory and swap are tested separately, so either can stand alone; with both, the line
    // reads like "12.00 GiB · 1.00 GiB swap".
    if (m && m->used) {
        line << gib(m->used.value());
    }
    if (m && m->swap_used) {
        line << gib(m->swap_used.value()) + QStringLiteral(" swap");
    }
    return Metric{
        QStringLiteral("Memory"),
        QStringLiteral("memorychip"),
        QStringLiteral("Pressure ") + (m && m->pressure ? m->pressure.value() : kDash),
        pct(m ? m->used_percent : std::nullopt),
        join(line),
    };
}

Battery battery(const std::optional<StatusSnapshot> &s)
{
    const BatteryBlock *b = s ? first(s->batteries) : nullptr;
    const ThermalBlock *thermal = s ? block(s->thermal) : nullptr;

    Battery text;
    QList<std::optional<QString>> title{QStringLiteral("Battery")};
    if (b && b->cycle_count) {
        title << QString::number(b->cycle_count.value()) + QStringLiteral(" cycles");
    }
    // With 312 cycles this becomes "Battery · 312 cycles", which no longer equals the plain title
    // that PulseCard::setHeader() colours green.
    text.title = join(title);
    // A capacity above 0 wins over the health text; 0 counts as unknown and falls through to it.
    // With neither, the value keeps its default.
    if (b && b->capacity && b->capacity.value() > 0) {
        text.value = QString::number(b->capacity.value()) + QStringLiteral("% Health");
    } else if (b && b->health) {
        text.value = b->health.value();
    }
    text.number =
        b && b->percent ? QString::number(b->percent.value()) + QStringLiteral("%") : kDash;
    if (thermal && thermal->adapter_power && thermal->adapter_power.value() > 0) {
        text.adapter = QString::asprintf("%.0f W adapter", thermal->adapter_power.value());
    }
    text.status = b && b->status ? b->status.value() : QStringLiteral("Battery data unavailable");
    if (thermal && thermal->system_power && thermal->system_power.value() > 0) {
        text.systemDraw = QString::asprintf("System draw  %.1f W", thermal->system_power.value());
    }
    return text;
}

Disk disk(const std::optional<StatusSnapshot> &s)
{
    Disk text;
    text.number = kDash;
    text.value = kDash;
    if (!s) {
        return text;
    }
    // The local owns the disk that d refers to below, so it must stay in scope until the texts are
    // built.
    const std::optional<DiskBlock> startup = s->startupDisk();
    if (!startup) {
        return text;
    }
    const DiskBlock &d = *startup;
    if (d.total) {
        text.value = gb(d.total.value());
    }
    // The total is already set by now, so it shows even when the free space cannot be worked out.
    // Used above total would make that negative, so the number stays a dash. A total of 500 GB
    // with 320 GB used gives "180.00 GB".
    if (!d.total || !d.used || d.total.value() < d.used.value()) {
        return text;
    }
    text.number = gb(d.total.value() - d.used.value());
    text.used = gb(d.used.value()) + QStringLiteral(" used · ") + pct(d.used_percent);
    if (d.purgeable && d.purgeable.value() >= 1) {
        text.purgeable =
            QStringLiteral("Includes ~") + gb(d.purgeable.value()) + QStringLiteral(" purgeable");
    }
    return text;
}

Network network(const std::optional<StatusSnapshot> &s, const std::optional<WiFiSignal> &wifi,
                const std::optional<QString> &publicIP)
{
    const std::optional<NetworkBlock> chosen = s ? s->networkInterface() : std::nullopt;
    const NetworkBlock *n = block(chosen);
    QList<std::optional<QString>> detail;
    Network text;
    if (!n || !n->name) {
        // The signal strength belongs to one interface, so it is shown only when that is the
        // chosen one; any other interface appears under its own name without dBm.
        text.value = kDash;
    } else if (wifi && wifi->interface == n->name.value()) {
        text.value = QStringLiteral("Wi-Fi");
        detail << QString::number(wifi->rssi) + QStringLiteral(" dBm");
    } else {
        text.value = n->name.value();
    }
    // The public address replaces the interface's own address instead of joining it; the latter is
    // only the fallback.
    detail << (publicIP ? publicIP : (n ? n->ip : std::nullopt));

    const auto bytes = [](const std::optional<double> &mbs) {
        return mbs ? std::optional(mbs.value() * kEngineMB) : std::nullopt;
    };
    // The sum needs both rates, neither negative; otherwise the number is a dash, since half a
    // total would mislead. The line with the arrows still formats each direction by itself.
    const bool rates = n && n->rx_rate_mbs && n->tx_rate_mbs;
    if (rates && n->rx_rate_mbs.value() >= 0 && n->tx_rate_mbs.value() >= 0) {
        text.number = speed((n->rx_rate_mbs.value() + n->tx_rate_mbs.value()) * kEngineMB);
    } else {
        text.number = kDash;
    }
    text.rates = QStringLiteral("↑ ") + speed(n ? bytes(n->tx_rate_mbs) : std::nullopt) +
                 QStringLiteral("   ↓ ") + speed(n ? bytes(n->rx_rate_mbs) : std::nullopt);
    text.detail = join(detail);
    return text;
}

// Scans the whole list without looking at times, so the "5-min" label in thermal() relies on the
// span of the samples passed in. Samples from a sensor other than the current one are skipped, so
// a change of sensor does not mix two scales. Readings of 61, 68 and 64 give 68; no match gives
// nothing.
std::optional<double> peak(const QList<MenuSample> &history,
                           const std::optional<StatusSnapshot> &snapshot)
{
    const std::optional<QString> sensor = HistoryGraphInput::currentSensor(snapshot);
    std::optional<double> highest;
    for (const MenuSample &sample : history) {
        const std::optional<double> value = sample.values[MenuSample::Temperature];
        if (sample.sensor == sensor && value && (!highest || *value > *highest)) {
            highest = value;
        }
    }
    return highest;
}

Thermal thermal(const std::optional<StatusSnapshot> &s, const PulseFrame &frame)
{
    const std::optional<StatusSnapshot::Temperature> reading = s ? s->temperature() : std::nullopt;
    const StatusSnapshot::Temperature *t = block(reading);
    const ThermalBlock *thermal = s ? block(s->thermal) : nullptr;
    Thermal text;
    // Comes from the frame, so it is filled even without a snapshot.
    text.value = frame.thermalState;
    // The pair is set only when both temperatures are present. It is independent of the main
    // number, which follows the snapshot's chosen reading and its sensor.
    if (thermal && thermal->cpu_temp && thermal->gpu_temp) {
        text.pair = std::pair(QString::asprintf("%.0f°C", thermal->cpu_temp.value()),
                              temp(thermal->gpu_temp));
    }
    text.number = t ? temp(t->degrees) : kDash;
    text.sensor = t ? t->sensor : QStringLiteral("No sensor reading");
    text.peak =
        t ? t->sensor + QStringLiteral(" · 5-min peak ") + temp(peak(frame.samples, s)) : kDash;
    return text;
}

} // namespace kelvo::PulseCardText
