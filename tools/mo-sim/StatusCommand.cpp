// "status --json": this machine's own readings from /proc and /sys, in the engine's status form.
// Scenario keys under "status":
//   document         a JSON object printed instead of the readings
//   sequence         a list of entries, one per run: the n-th run takes the n-th entry, the last
//                    one repeating (runs are counted in ~/.mo-sim/status-runs). An entry may hold
//                    "document", "stdout" (printed instead of any report), "exit" (the status;
//                    non-zero without "document" or "stdout" prints nothing) and "delay" (seconds)
//   powerSupplyRoot  where the batteries are read instead of /sys/class/power_supply
// Like the engine, it leaves out memory.pressure and gpu.

#include "Sim.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QMap>
#include <QSysInfo>
#include <QThread>

#include <algorithm>
#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <sys/file.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

constexpr double kMiB = 1048576.0;
// Time between the two samples in readings(). Every live report waits this long, and every rate is
// divided by it.
constexpr int kSampleMs = 200;

// An unreadable file gives an empty array, which the callers take as "not there"; converted to a
// number it is 0. Trimming drops the line break the kernel ends these files with.
QByteArray readSys(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return file.readAll().trimmed();
}

// Runs of blanks and tabs collapse to one blank, so columns keep their index however the kernel
// pads them. An empty line still gives one empty part, which is why callers check the size before
// indexing.
QList<QByteArray> fields(const QByteArray &line)
{
    return line.simplified().split(' ');
}

// Clock ticks since boot, summed over all processors. A single value says little; readings() uses
// the difference between two.
struct CpuTimes
{
    qint64 busy = 0;
    qint64 total = 0;
};

// Takes only the first line of /proc/stat, the sum over all processors, and starts at 1 to pass
// its "cpu" label. For "cpu 100 0 50 800 50" the total is 1000 and busy is 150, since columns 4
// and 5 are left out of it.
CpuTimes cpuTimes()
{
    const QByteArray stat = readSys(QStringLiteral("/proc/stat"));
    const QList<QByteArray> parts = fields(stat.left(stat.indexOf('\n')));
    CpuTimes times;
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const qint64 value = parts[i].toLongLong();
        times.total += value;
        if (i != 4 && i != 5) { // idle and iowait
            times.busy += value;
        }
    }
    return times;
}

// Bytes received and sent since the interface came up, not rates.
struct NetCounters
{
    qint64 rx = 0;
    qint64 tx = 0;
};

QMap<QString, NetCounters> netCounters()
{
    QMap<QString, NetCounters> result;
    const QList<QByteArray> lines = readSys(QStringLiteral("/proc/net/dev")).split('\n');
    for (const QByteArray &line : lines) {
        // The two heading lines hold no colon and drop out here. The line is cut at the colon
        // rather than at a blank because the first counter may follow the colon directly.
        const qsizetype colon = line.indexOf(':');
        if (colon < 0) {
            continue;
        }
        const QString name = QString::fromUtf8(line.left(colon).trimmed());
        const QList<QByteArray> parts = fields(line.mid(colon + 1));
        if (name == QStringLiteral("lo") || parts.size() < 9) {
            continue;
        }
        // Eight receive columns come before the transmit ones, so byte counts sit at 0 and 8;
        // hence the check for at least nine parts.
        result.insert(name, {parts[0].toLongLong(), parts[8].toLongLong()});
    }
    return result;
}

// Sectors read and written by whole disks (partitions would count twice).
std::pair<qint64, qint64> diskSectors()
{
    qint64 read = 0;
    qint64 written = 0;
    const QList<QByteArray> lines = readSys(QStringLiteral("/proc/diskstats")).split('\n');
    for (const QByteArray &line : lines) {
        const QList<QByteArray> parts = fields(line);
        if (parts.size() < 10) {
            continue;
        }
        const QString device = QString::fromUtf8(parts[2]);
        // /sys/block lists whole devices only: "sda" is found there, "sda1" is not and is skipped.
        if (!QFileInfo::exists(QStringLiteral("/sys/block/") + device)) {
            continue;
        }
        // After major, minor and name, column 5 holds the sectors read and column 9 the sectors
        // written.
        read += parts[5].toLongLong();
        written += parts[9].toLongLong();
    }
    return {read, written};
}

// Ticks are user and system time together since the process started. Memory stays in pages here;
// readings() multiplies it by the page size.
struct ProcTimes
{
    qint64 ticks = 0;
    qint64 ppid = 0;
    qint64 rssPages = 0;
    QString name;
};

QMap<qint64, ProcTimes> processTimes()
{
    QMap<qint64, ProcTimes> result;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString &entry : entries) {
        bool numeric = false;
        const qint64 pid = entry.toLongLong(&numeric);
        if (!numeric) {
            continue;
        }
        // A process may end between the listing and this read. Its text is then empty, no bracket
        // is found and it is skipped.
        const QByteArray stat = readSys(QStringLiteral("/proc/%1/stat").arg(pid));
        const qsizetype open = stat.indexOf('(');
        // The name may itself hold blanks and brackets, so it ends at the last ")": in "12 (a) b)
        // S 1" the name is "a) b". Splitting the whole line at blanks would shift every later
        // column.
        const qsizetype close = stat.lastIndexOf(')');
        if (open < 0 || close < open) {
            continue;
        }
        // Fields after the name start at the state (field 3).
        const QList<QByteArray> rest = fields(stat.mid(close + 2));
        if (rest.size() < 22) {
            continue;
        }
        ProcTimes times;
        times.name = QString::fromUtf8(stat.mid(open + 1, close - open - 1));
        // rest[n] is field n + 3 of the kernel's numbering: parent at 4, user and system time at
        // 14 and 15, resident pages at 24.
        times.ppid = rest[1].toLongLong();
        times.ticks = rest[11].toLongLong() + rest[12].toLongLong();
        times.rssPages = rest[21].toLongLong();
        result.insert(pid, times);
    }
    return result;
}

QMap<QString, qint64> memInfo()
{
    QMap<QString, qint64> result;
    const QList<QByteArray> lines = readSys(QStringLiteral("/proc/meminfo")).split('\n');
    for (const QByteArray &line : lines) {
        const QList<QByteArray> parts = fields(line);
        if (parts.size() >= 2) {
            // Drops the colon from the key and turns kB into bytes: "MemTotal: 16384 kB" becomes
            // MemTotal = 16777216. Lines without a unit are multiplied as well, so check the unit
            // before using another key.
            result.insert(QString::fromUtf8(parts[0]).chopped(1), parts[1].toLongLong() * 1024);
        }
    }
    return result;
}

// Seconds are dropped, not rounded: 93784 gives "1d 2h 3m", and anything under a minute gives
// "0m". Once there are days, hours and minutes are shown even when they are 0.
QString uptimeText(qint64 seconds)
{
    const qint64 days = seconds / 86400;
    const qint64 hours = seconds % 86400 / 3600;
    const qint64 minutes = seconds % 3600 / 60;
    if (days > 0) {
        return QStringLiteral("%1d %2h %3m").arg(days).arg(hours).arg(minutes);
    }
    return hours > 0 ? QStringLiteral("%1h %2m").arg(hours).arg(minutes)
                     : QStringLiteral("%1m").arg(minutes);
}

QJsonObject hardware()
{
    QString cpuModel;
    const QList<QByteArray> lines = readSys(QStringLiteral("/proc/cpuinfo")).split('\n');
    for (const QByteArray &line : lines) {
        // The match is case-sensitive and includes "name", so the plain "model" number line of x86
        // machines is passed over. The first match wins, which is enough as the line repeats for
        // each processor.
        if (line.startsWith("model name") || line.startsWith("Model")) {
            cpuModel = QString::fromUtf8(line.mid(line.indexOf(':') + 1).trimmed());
            break;
        }
    }
    QString model = QString::fromUtf8(readSys(QStringLiteral("/sys/class/dmi/id/product_name")));
    if (model.isEmpty()) {
        // Boards without DMI data describe themselves in the device tree, whose strings end in a
        // zero byte that has to go before the text enters JSON.
        model = QString::fromUtf8(readSys(QStringLiteral("/sys/firmware/devicetree/base/model")))
                    .remove(QChar(0));
    }
    QJsonObject block{{QStringLiteral("os_version"), QSysInfo::prettyProductName()}};
    // Model and processor are left out when unknown, rather than reported as empty text.
    if (!model.isEmpty()) {
        block.insert(QStringLiteral("model"), model);
    }
    if (!cpuModel.isEmpty()) {
        block.insert(QStringLiteral("cpu_model"), cpuModel);
    }
    return block;
}

// Used memory is the total less what is available, so cache the kernel can reclaim does not count
// as used. readings() takes "total" and "used_percent" back out of this block, so renaming either
// key affects the process shares or the score.
QJsonObject memoryBlock()
{
    const QMap<QString, qint64> info = memInfo();
    const qint64 total = info.value(QStringLiteral("MemTotal"));
    const qint64 available = info.value(QStringLiteral("MemAvailable"));
    const qint64 used = total - available;
    return {{QStringLiteral("total"), total},
            {QStringLiteral("available"), available},
            {QStringLiteral("used"), used},
            {QStringLiteral("used_percent"), total > 0 ? 100.0 * used / total : 0.0},
            {QStringLiteral("swap_used"),
             info.value(QStringLiteral("SwapTotal")) - info.value(QStringLiteral("SwapFree"))}};
}

QJsonArray disks()
{
    // Only file systems of these types are listed, which keeps out proc, sysfs, tmpfs and the
    // like.
    static const QStringList kFileSystems{
        QStringLiteral("ext2"),  QStringLiteral("ext3"),  QStringLiteral("ext4"),
        QStringLiteral("xfs"),   QStringLiteral("btrfs"), QStringLiteral("vfat"),
        QStringLiteral("exfat"), QStringLiteral("ntfs"),  QStringLiteral("ntfs3"),
        QStringLiteral("zfs"),   QStringLiteral("f2fs"),  QStringLiteral("overlay")};
    QJsonArray result;
    QStringList seenDevices;
    const QList<QByteArray> lines = readSys(QStringLiteral("/proc/self/mounts")).split('\n');
    for (const QByteArray &line : lines) {
        const QList<QByteArray> parts = line.split(' ');
        if (parts.size() < 3 || !kFileSystems.contains(QString::fromUtf8(parts[2]))) {
            continue;
        }
        const QString device = QString::fromUtf8(parts[0]);
        // Mount points escape blanks as octal.
        const QString mount =
            QString::fromUtf8(parts[1]).replace(QStringLiteral("\\040"), QStringLiteral(" "));
        // A device mounted in several places is listed once, at its first usable mount. "/" is
        // exempt because readings() looks for that entry to score the disk.
        if (seenDevices.contains(device) && mount != QStringLiteral("/")) {
            continue;
        }
        struct statvfs fs
        {
        };
        // A file system reporting no blocks is skipped, as the percentage below would divide by
        // zero.
        if (statvfs(mount.toLocal8Bit().constData(), &fs) != 0 || fs.f_blocks == 0) {
            continue;
        }
        // Noted only after statvfs succeeded, so a mount that can't be read does not hide another
        // mount of the same device.
        seenDevices.append(device);
        const qint64 total = static_cast<qint64>(fs.f_blocks) * static_cast<qint64>(fs.f_frsize);
        // Counts the blocks open to ordinary users, so reserved ones show as used: of 1000 blocks
        // with 400 available to users, 600 are reported used even if 50 of those are merely
        // reserved.
        const qint64 free = static_cast<qint64>(fs.f_bavail) * static_cast<qint64>(fs.f_frsize);
        const qint64 used = total - free;
        result.append(QJsonObject{{QStringLiteral("mount"), mount},
                                  {QStringLiteral("total"), total},
                                  {QStringLiteral("used"), used},
                                  {QStringLiteral("used_percent"), 100.0 * used / total}});
    }
    return result;
}

// Maps interface name to address. An interface with several IPv4 addresses keeps the one listed
// last, and one without any has no entry.
QMap<QString, QString> ipv4Addresses()
{
    QMap<QString, QString> result;
    ifaddrs *list = nullptr;
    if (getifaddrs(&list) != 0) {
        return result;
    }
    for (ifaddrs *it = list; it; it = it->ifa_next) {
        // The address may be null for an interface that has none, so it is tested before the
        // family is read.
        if (!it->ifa_addr || it->ifa_addr->sa_family != AF_INET) {
            continue;
        }
        char text[INET_ADDRSTRLEN] = {};
        const auto *address = reinterpret_cast<const sockaddr_in *>(it->ifa_addr);
        if (inet_ntop(AF_INET, &address->sin_addr, text, sizeof text)) {
            result.insert(QString::fromUtf8(it->ifa_name), QString::fromLatin1(text));
        }
    }
    // The list belongs to this function once getifaddrs succeeds; names and addresses have been
    // copied into strings by now.
    freeifaddrs(list);
    return result;
}

// The root must end in "/", as folder names are appended to it directly; status() adds the slash.
// The returned folders end in one too. Checking the type keeps out mains adapters, which are
// listed beside the batteries.
QStringList batteryFolders(const QString &root)
{
    QStringList result;
    const QStringList supplies = QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &supply : supplies) {
        const QString dir = root + supply + QLatin1Char('/');
        if (readSys(dir + QStringLiteral("type")) == "Battery") {
            result.append(dir);
        }
    }
    return result;
}

// What the machine draws from a discharging battery, in watts (power_now is in microwatts).
std::optional<double> dischargePower(const QString &root)
{
    for (const QString &dir : batteryFolders(root)) {
        if (readSys(dir + QStringLiteral("status")) != "Discharging") {
            continue;
        }
        bool ok = false;
        // The first discharging battery with a positive reading decides, and several are not added
        // up: 12500000 gives 12.5. With none, as on mains power, the result is empty and no power
        // is reported.
        const qint64 microwatts = readSys(dir + QStringLiteral("power_now")).toLongLong(&ok);
        if (ok && microwatts > 0) {
            return microwatts / 1e6;
        }
    }
    return std::nullopt;
}

// One object per battery, each fact added only when its file gave a usable value, so a key that is
// absent means unknown rather than zero.
QJsonArray batteries(const QString &root)
{
    QJsonArray result;
    for (const QString &dir : batteryFolders(root)) {
        QJsonObject battery;
        bool ok = false;
        const qint64 percent = readSys(dir + QStringLiteral("capacity")).toLongLong(&ok);
        if (ok) {
            battery.insert(QStringLiteral("percent"), percent);
        }
        const QByteArray status = readSys(dir + QStringLiteral("status"));
        if (!status.isEmpty()) {
            battery.insert(QStringLiteral("status"), QString::fromUtf8(status).toLower());
        }
        const qint64 cycles = readSys(dir + QStringLiteral("cycle_count")).toLongLong(&ok);
        if (ok && cycles > 0) {
            battery.insert(QStringLiteral("cycle_count"), cycles);
        }
        // Some batteries report energy and others charge. Both numbers are always taken from the
        // same pair, so the unit cancels out in the ratio below.
        qint64 full = readSys(dir + QStringLiteral("energy_full")).toLongLong();
        qint64 design = readSys(dir + QStringLiteral("energy_full_design")).toLongLong();
        if (full <= 0 || design <= 0) {
            full = readSys(dir + QStringLiteral("charge_full")).toLongLong();
            design = readSys(dir + QStringLiteral("charge_full_design")).toLongLong();
        }
        if (full > 0 && design > 0) {
            // Whole-number division, capped at 100 because a new battery can hold more than its
            // design: 45 of 50 gives 90 and "Good", 52 of 50 gives 100, and 79.9 percent becomes
            // 79 and "Fair".
            const qint64 capacity = std::min<qint64>(100, full * 100 / design);
            battery.insert(QStringLiteral("capacity"), capacity);
            battery.insert(QStringLiteral("health"),
                           capacity >= 80 ? QStringLiteral("Good") : QStringLiteral("Fair"));
        }
        result.append(battery);
    }
    return result;
}

std::optional<QJsonObject> thermal()
{
    const QString root = QStringLiteral("/sys/class/thermal/");
    const QStringList zones =
        QDir(root).entryList({QStringLiteral("thermal_zone*")}, QDir::Dirs | QDir::System);
    std::optional<double> cpu;
    std::optional<double> battery;
    for (const QString &zone : zones) {
        const QString type = QString::fromUtf8(readSys(root + zone + QStringLiteral("/type")));
        bool ok = false;
        // The kernel gives thousandths of a degree: 45000 becomes 45.0.
        const double degrees =
            readSys(root + zone + QStringLiteral("/temp")).toLongLong(&ok) / 1000.0;
        if (!ok) {
            continue;
        }
        const QString lower = type.toLower();
        if (lower.contains(QStringLiteral("bat"))) {
            // The first battery zone is kept. For the processor, any other zone serves until one
            // named pkg, cpu or soc replaces it, and the last such zone wins: "acpitz" at 30
            // followed by "x86_pkg_temp" at 52 reports 52.
            battery = battery.value_or(degrees);
        } else if (lower.contains(QStringLiteral("pkg")) || lower.contains(QStringLiteral("cpu")) ||
                   lower.contains(QStringLiteral("soc")) || !cpu) {
            cpu = degrees;
        }
    }
    if (!cpu && !battery) {
        return std::nullopt;
    }
    QJsonObject block;
    if (cpu) {
        block.insert(QStringLiteral("cpu_temp"), *cpu);
    }
    if (battery) {
        block.insert(QStringLiteral("battery_temp"), *battery);
    }
    return block;
}

QString processCommand(qint64 pid, const QString &fallback)
{
    QByteArray line = readSys(QStringLiteral("/proc/%1/cmdline").arg(pid));
    // Arguments are separated by zero bytes. Kernel threads have no command line and a process may
    // have ended since the sample, so the text can be empty; the caller's name then stands in.
    line.replace('\0', ' ');
    const QString text = QString::fromUtf8(line.trimmed()).left(256);
    return text.isEmpty() ? fallback : text;
}

// Builds the live report. Counters that only grow are read twice in the same order, so each pair
// lies about kSampleMs apart, and their differences become rates; everything else is read once
// afterwards. powerSupplyRoot must end in "/".
QJsonObject readings(const QString &powerSupplyRoot)
{
    // Rates and shares need two looks, a short moment apart.
    const CpuTimes cpu0 = cpuTimes();
    const QMap<QString, NetCounters> net0 = netCounters();
    const auto disk0 = diskSectors();
    const QMap<qint64, ProcTimes> proc0 = processTimes();
    QThread::msleep(kSampleMs);
    const CpuTimes cpu1 = cpuTimes();
    const QMap<QString, NetCounters> net1 = netCounters();
    const auto disk1 = diskSectors();
    const QMap<qint64, ProcTimes> proc1 = processTimes();
    const double seconds = kSampleMs / 1000.0;

    const qint64 cores = std::max(1, QThread::idealThreadCount());
    const qint64 totalTicks = cpu1.total - cpu0.total;
    // Share of all processors together: 40 busy ticks out of 160 give 25. If no tick passed
    // between the samples it is 0 instead of a division by zero.
    const double usage = totalTicks > 0 ? 100.0 * (cpu1.busy - cpu0.busy) / totalTicks : 0.0;
    const QList<QByteArray> load = fields(readSys(QStringLiteral("/proc/loadavg")));
    QJsonObject cpuBlock{{QStringLiteral("usage"), usage}, {QStringLiteral("core_count"), cores}};
    if (load.size() >= 3) {
        cpuBlock.insert(QStringLiteral("load1"), load[0].toDouble());
        cpuBlock.insert(QStringLiteral("load5"), load[1].toDouble());
        cpuBlock.insert(QStringLiteral("load15"), load[2].toDouble());
    }

    const QMap<QString, QString> addresses = ipv4Addresses();
    QJsonArray network;
    for (auto it = net1.begin(); it != net1.end(); ++it) {
        // An interface that appeared between the samples is compared with itself, so its rate is 0
        // rather than its whole count squeezed into a fifth of a second. One that vanished is not
        // in net1 and drops out.
        const NetCounters before = net0.value(it.key(), it.value());
        QJsonObject block{{QStringLiteral("name"), it.key()},
                          {QStringLiteral("rx_rate_mbs"), (it->rx - before.rx) / kMiB / seconds},
                          {QStringLiteral("tx_rate_mbs"), (it->tx - before.tx) / kMiB / seconds}};
        if (addresses.contains(it.key())) {
            block.insert(QStringLiteral("ip"), addresses.value(it.key()));
        }
        network.append(block);
    }

    const QJsonObject memory = memoryBlock();
    const qint64 memTotal = memory.value(QStringLiteral("total")).toInteger();
    const long pageSize = sysconf(_SC_PAGESIZE);
    const long ticksPerSecond = sysconf(_SC_CLK_TCK);
    QList<std::pair<double, qint64>> busiest;
    for (auto it = proc1.begin(); it != proc1.end(); ++it) {
        // A process that started between the samples gets 0 in the same way.
        const qint64 before = proc0.contains(it.key()) ? proc0.value(it.key()).ticks : it->ticks;
        // Measured against one processor, unlike the overall usage: 10 ticks at 100 per second
        // over 0.2 seconds give 50, and a process with several busy threads can pass 100.
        busiest.append({100.0 * (it->ticks - before) / ticksPerSecond / seconds, it.key()});
    }
    // Busiest first; the order among equal shares is unspecified, so idle processes at the end of
    // the list may differ from run to run.
    std::sort(busiest.begin(), busiest.end(),
              [](const auto &a, const auto &b) { return a.first > b.first; });
    QJsonArray processes;
    for (qsizetype i = 0; i < std::min<qsizetype>(8, busiest.size()); ++i) {
        const qint64 pid = busiest[i].second;
        const ProcTimes &p = proc1[pid];
        const qint64 bytes = p.rssPages * pageSize;
        processes.append(
            QJsonObject{{QStringLiteral("pid"), pid},
                        {QStringLiteral("ppid"), p.ppid},
                        {QStringLiteral("name"), p.name},
                        {QStringLiteral("command"), processCommand(pid, p.name)},
                        {QStringLiteral("cpu"), busiest[i].first},
                        {QStringLiteral("memory"), memTotal > 0 ? 100.0 * bytes / memTotal : 0.0},
                        {QStringLiteral("memory_bytes"), bytes}});
    }

    // The score below starts at 100 and loses half a point per percent of memory above 60, one per
    // percent of disk above 70 and 0.3 per percent of processor above 70. Memory 80, disk 90 and
    // processor 90 cost 10, 20 and 6, giving 64 and "Good".
    const double memPercent = memory.value(QStringLiteral("used_percent")).toDouble();
    const QJsonArray diskList = disks();
    // Stays 0 when "/" is not in the list, for instance because its file system type is not among
    // those disks() accepts; the disk then costs no points.
    double diskPercent = 0;
    for (const QJsonValue &disk : diskList) {
        if (disk[QStringLiteral("mount")] == QStringLiteral("/")) {
            diskPercent = disk[QStringLiteral("used_percent")].toDouble();
        }
    }
    // The stand-in's own rough score: full memory, disk or processor cost points.
    const qint64 score = std::clamp<qint64>(100 - qRound64(std::max(0.0, memPercent - 60) * 0.5 +
                                                           std::max(0.0, diskPercent - 70) +
                                                           std::max(0.0, usage - 70) * 0.3),
                                            0, 100);

    const double uptimeSeconds =
        fields(readSys(QStringLiteral("/proc/uptime"))).value(0).toDouble();
    // /proc/diskstats counts in units of 512 bytes whatever the sector size of the device: 4096
    // sectors in 0.2 seconds are 2 MiB, a rate of 10.
    const qint64 sectorBytes = 512;
    QJsonObject report{
        {QStringLiteral("collected_at"), QDateTime::currentDateTimeUtc().toString(Qt::ISODate)},
        {QStringLiteral("host"), QSysInfo::machineHostName()},
        {QStringLiteral("uptime"), uptimeText(static_cast<qint64>(uptimeSeconds))},
        {QStringLiteral("health_score"), score},
        {QStringLiteral("health_score_msg"), score >= 80   ? QStringLiteral("Excellent")
                                             : score >= 60 ? QStringLiteral("Good")
                                                           : QStringLiteral("Needs attention")},
        {QStringLiteral("hardware"), hardware()},
        {QStringLiteral("cpu"), cpuBlock},
        {QStringLiteral("memory"), memory},
        {QStringLiteral("disks"), diskList},
        {QStringLiteral("disk_io"),
         QJsonObject{{QStringLiteral("read_rate"),
                      (disk1.first - disk0.first) * sectorBytes / kMiB / seconds},
                     {QStringLiteral("write_rate"),
                      (disk1.second - disk0.second) * sectorBytes / kMiB / seconds}}},
        {QStringLiteral("network"), network},
        {QStringLiteral("top_processes"), processes},
    };
    // A machine without batteries gets no "batteries" key at all, not an empty list.
    const QJsonArray batteryList = batteries(powerSupplyRoot);
    if (!batteryList.isEmpty()) {
        report.insert(QStringLiteral("batteries"), batteryList);
    }
    std::optional<QJsonObject> thermalBlock = thermal();
    if (const auto watts = dischargePower(powerSupplyRoot)) {
        // The power drawn is reported inside "thermal", so that block is created here if no
        // temperature could be read.
        thermalBlock = thermalBlock.value_or(QJsonObject());
        thermalBlock->insert(QStringLiteral("system_power"), *watts);
    }
    if (thermalBlock) {
        report.insert(QStringLiteral("thermal"), *thermalBlock);
    }
    return report;
}

// How many status runs came before this one; counted under a lock, so runs that overlap each
// get their own number. Without the stand-in's folder every run is the first.
int previousRuns(const mosim::Context &ctx)
{
    if (!QFileInfo::exists(ctx.simDir())) {
        return 0;
    }
    const QByteArray path = QFile::encodeName(ctx.simDir() + QStringLiteral("/status-runs"));
    // Opened without truncating, because the file may only be emptied once the lock is held;
    // otherwise a second run could wipe the count before the first had read it. Any failure here
    // makes the run count as the first.
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        return 0;
    }
    ::flock(fd, LOCK_EX);
    char buffer[32] = {};
    const ssize_t n = ::pread(fd, buffer, sizeof buffer - 1, 0);
    // A new file is empty and counts as 0. The file stores the number including this run while the
    // caller gets the number before it: the third run reads 2, writes 3 and returns 2, the index
    // of its entry.
    const int count = n > 0 ? QByteArray(buffer, static_cast<qsizetype>(n)).trimmed().toInt() : 0;
    const QByteArray next = QByteArray::number(count + 1) + '\n';
    if (::ftruncate(fd, 0) == 0) {
        ::pwrite(fd, next.constData(), static_cast<size_t>(next.size()), 0);
    }
    ::flock(fd, LOCK_UN);
    ::close(fd);
    return count;
}

// Picks the answer in a fixed order: the step's "stdout", the step's "document", nothing at all
// for a bare non-zero exit, the option "document", and last the live readings. Arguments after
// "--json" are ignored.
int status(mosim::Context &ctx)
{
    if (ctx.args.value(1) != QStringLiteral("--json")) {
        ctx.err(QStringLiteral("usage: mo status --json\n"));
        return 2;
    }
    const QJsonArray sequence = ctx.option(QStringLiteral("sequence")).toArray();
    QJsonObject step;
    // Runs are counted only when the scenario holds a sequence, so without one the counter file is
    // left alone.
    if (!sequence.isEmpty()) {
        // Past the end the last entry repeats: with three entries the fifth run has 4 before it,
        // and min(4, 2) picks index 2. An entry that is not an object becomes an empty step, which
        // leads to the ordinary report.
        const qsizetype run = std::min<qsizetype>(previousRuns(ctx), sequence.size() - 1);
        step = sequence.at(run).toObject();
    }
    // Comes on top of the general delay main() has already served. The run has its number by now,
    // so a slow step does not change which entry an overlapping run takes.
    const double delay = step.value(QStringLiteral("delay")).toDouble();
    if (delay > 0) {
        QThread::usleep(static_cast<unsigned long>(delay * 1e6));
    }
    const int exitStatus = step.value(QStringLiteral("exit")).toInt(0);
    if (step.value(QStringLiteral("stdout")).isString()) {
        ctx.out(step.value(QStringLiteral("stdout")).toString());
        return exitStatus;
    }
    QJsonValue document = step.value(QStringLiteral("document"));
    // A step with both a document and a non-zero exit prints the document and still returns that
    // status.
    if (!document.isObject()) {
        if (exitStatus != 0) {
            return exitStatus;
        }
        document = ctx.option(QStringLiteral("document"));
    }
    QString powerSupplyRoot = ctx.option(QStringLiteral("powerSupplyRoot")).toString();
    if (powerSupplyRoot.isEmpty()) {
        powerSupplyRoot = QStringLiteral("/sys/class/power_supply");
    }
    // The live readings are taken only without a document, so a scripted answer does not wait for
    // the two samples.
    const QJsonObject report =
        document.isObject() ? document.toObject() : readings(powerSupplyRoot + QLatin1Char('/'));
    ctx.json(report);
    return exitStatus;
}

} // namespace

MOSIM_COMMAND("status", status);
