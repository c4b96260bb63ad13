#include "features/pulse/PulseCardText.h"

#include "core/models/HistoryGraphInput.h"
#include "core/models/ReadingFormat.h"
#include "features/pulse/PulseFrame.h"

#include <algorithm>

namespace kelvo::PulseCardText {
namespace {

const QString kDash = QStringLiteral("—");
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

Metric cpu(const std::optional<StatusSnapshot> &s)
{
    const std::optional<CPUBlock> cpu = s ? s->cpu : std::nullopt;
    const std::optional<double> load = cpu ? cpu->load1 : std::nullopt;
    return Metric{
        QStringLiteral("CPU"),
        QStringLiteral("cpu"),
        temp(s && s->thermal ? s->thermal->cpu_temp : std::nullopt),
        pct(cpu ? cpu->usage : std::nullopt),
        join({cores(cpu ? cpu->core_count : std::nullopt),
              load ? std::optional(QString::asprintf("Load avg %.1f", *load)) : std::nullopt}),
    };
}

Metric gpu(const std::optional<StatusSnapshot> &s)
{
    std::optional<GPUBlock> gpu;
    if (s && s->gpu && !s->gpu->isEmpty()) {
        gpu = s->gpu->first();
    }
    return Metric{
        QStringLiteral("GPU"),
        QStringLiteral("square.stack.3d.up"),
        temp(s && s->thermal ? s->thermal->gpu_temp : std::nullopt),
        pct(gpu ? gpu->usage : std::nullopt),
        join({cores(gpu ? gpu->core_count : std::nullopt), gpu ? gpu->name : std::nullopt}),
    };
}

Metric memory(const std::optional<StatusSnapshot> &s)
{
    const std::optional<MemoryBlock> m = s ? s->memory : std::nullopt;
    std::optional<QString> used;
    std::optional<QString> swap;
    if (m && m->used) {
        used = gib(*m->used);
    }
    if (m && m->swap_used) {
        swap = gib(*m->swap_used) + QStringLiteral(" swap");
    }
    return Metric{
        QStringLiteral("Memory"),
        QStringLiteral("memorychip"),
        QStringLiteral("Pressure ") + (m && m->pressure ? *m->pressure : kDash),
        pct(m ? m->used_percent : std::nullopt),
        join({used, swap}),
    };
}

Battery battery(const std::optional<StatusSnapshot> &s)
{
    std::optional<BatteryBlock> b;
    if (s && s->batteries && !s->batteries->isEmpty()) {
        b = s->batteries->first();
    }
    const std::optional<ThermalBlock> thermal = s ? s->thermal : std::nullopt;

    Battery text;
    text.title =
        join({QStringLiteral("Battery"),
              b && b->cycle_count
                  ? std::optional(QString::number(*b->cycle_count) + QStringLiteral(" cycles"))
                  : std::nullopt});
    if (b && b->capacity && *b->capacity > 0) {
        text.value = QString::number(*b->capacity) + QStringLiteral("% Health");
    } else if (b && b->health) {
        text.value = *b->health;
    }
    text.number = b && b->percent ? QString::number(*b->percent) + QStringLiteral("%") : kDash;
    if (thermal && thermal->adapter_power && *thermal->adapter_power > 0) {
        text.adapter = QString::asprintf("%.0f W adapter", *thermal->adapter_power);
    }
    text.status = b && b->status ? *b->status : QStringLiteral("Battery data unavailable");
    if (thermal && thermal->system_power && *thermal->system_power > 0) {
        text.systemDraw = QString::asprintf("System draw  %.1f W", *thermal->system_power);
    }
    return text;
}

Disk disk(const std::optional<StatusSnapshot> &s)
{
    const std::optional<DiskBlock> d = s ? s->startupDisk() : std::nullopt;
    Disk text;
    text.value = d && d->total ? gb(*d->total) : kDash;
    if (!d || !d->total || !d->used || *d->total < *d->used) {
        text.number = kDash;
        return text;
    }
    text.number = gb(*d->total - *d->used);
    text.used = gb(*d->used) + QStringLiteral(" used · ") + pct(d->used_percent);
    if (d->purgeable && *d->purgeable >= 1) {
        text.purgeable =
            QStringLiteral("Includes ~") + gb(*d->purgeable) + QStringLiteral(" purgeable");
    }
    return text;
}

Network network(const std::optional<StatusSnapshot> &s, const std::optional<WiFiSignal> &wifi,
                const std::optional<QString> &publicIP)
{
    const std::optional<NetworkBlock> n = s ? s->networkInterface() : std::nullopt;
    std::optional<int> rssi;
    Network text;
    if (!n || !n->name) {
        text.value = kDash;
    } else if (wifi && wifi->interface == *n->name) {
        text.value = QStringLiteral("Wi-Fi");
        rssi = wifi->rssi;
    } else {
        text.value = *n->name;
    }

    const std::optional<double> rx = n ? n->rx_rate_mbs : std::nullopt;
    const std::optional<double> tx = n ? n->tx_rate_mbs : std::nullopt;
    std::optional<double> total;
    if (rx && tx && *rx >= 0 && *tx >= 0) {
        total = (*rx + *tx) * kEngineMB;
    }
    const auto bytes = [](std::optional<double> mbs) {
        return mbs ? std::optional(*mbs * kEngineMB) : std::nullopt;
    };
    text.number = speed(total);
    text.rates =
        QStringLiteral("↑ ") + speed(bytes(tx)) + QStringLiteral("   ↓ ") + speed(bytes(rx));
    text.detail =
        join({rssi ? std::optional(QString::number(*rssi) + QStringLiteral(" dBm")) : std::nullopt,
              publicIP ? publicIP : (n ? n->ip : std::nullopt)});
    return text;
}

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
    const std::optional<StatusSnapshot::Temperature> t = s ? s->temperature() : std::nullopt;
    const std::optional<ThermalBlock> block = s ? s->thermal : std::nullopt;
    Thermal text;
    text.value = frame.thermalState;
    if (block && block->cpu_temp && block->gpu_temp) {
        text.pair = std::pair(QString::asprintf("%.0f°C", *block->cpu_temp), temp(block->gpu_temp));
    }
    text.number = temp(t ? std::optional(t->degrees) : std::nullopt);
    text.sensor = t ? t->sensor : QStringLiteral("No sensor reading");
    text.peak =
        t ? t->sensor + QStringLiteral(" · 5-min peak ") + temp(peak(frame.samples, s)) : kDash;
    return text;
}

} // namespace kelvo::PulseCardText
