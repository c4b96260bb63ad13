/*
 * Builds a process record from three small files of the process table plus the system's boot time.
 * read() gathers the texts, the helpers each pick one number out of them, and the start is then
 * computed in microseconds. Any piece that is missing or malformed makes the whole record empty,
 * so callers never get a half-filled one.
 */
#include "platform/ProcessInfo.h"

#include "platform/KernelFiles.h"

#include <QList>

#include <unistd.h>

namespace kelvo::ProcessInfo {
namespace {

// Keeps a failed conversion apart from a real 0, which toULongLong() alone would return for both.
std::optional<quint64> number(const QByteArray &text)
{
    bool ok = false;
    const quint64 value = text.toULongLong(&ok);
    return ok ? std::optional(value) : std::nullopt;
}

// btime of /proc/stat: the boot in seconds since 1970.
std::optional<quint64> bootTime()
{
    const std::optional<QByteArray> stat =
        KernelFiles::read(KernelFiles::proc(QStringLiteral("stat")));
    if (!stat) {
        return std::nullopt;
    }
    for (const QByteArray &line : stat->split('\n')) {
        if (line.startsWith("btime ")) {
            return number(line.mid(6).trimmed());
        }
    }
    return std::nullopt;
}

std::optional<quint32> effectiveUid(const QByteArray &status)
{
    for (const QByteArray &line : status.split('\n')) {
        if (!line.startsWith("Uid:")) {
            continue;
        }
        // simplified() turns the tabs into single blanks and trims the ends, so
        // "Uid:\t1000\t0\t0\t0" splits into 1000, 0, 0, 0 and index 1 is the effective id, 0.
        const QList<QByteArray> ids = line.mid(4).simplified().split(' ');
        if (ids.size() < 2) {
            return std::nullopt;
        }
        const std::optional<quint64> uid = number(ids[1]);
        // Checked before the narrowing below, which would otherwise wrap a larger number into some
        // other user's id.
        if (!uid || *uid > 0xffffffffULL) {
            return std::nullopt;
        }
        return quint32(*uid);
    }
    return std::nullopt;
}

} // namespace

std::optional<quint64> startTicks(const QByteArray &statLine)
{
    // The name may itself hold brackets and blanks: in "7 (a) b) S 1" the last ")" is the one that
    // ends it.
    const qsizetype close = statLine.lastIndexOf(')');
    if (close < 0) {
        return std::nullopt;
    }
    // After the name come field 3 (state) onwards; the start time is field 22.
    const QList<QByteArray> fields = statLine.mid(close + 1).simplified().split(' ');
    // Field 3 sits at index 0 of the split, so field 22 is at index 19 and at least 20 fields are
    // needed.
    constexpr int kStartIndex = 22 - 3;
    if (fields.size() <= kStartIndex) {
        return std::nullopt;
    }
    return number(fields[kStartIndex]);
}

std::optional<Record> read(qint64 pid)
{
    if (pid < 1 || pid > 2147483647) {
        return std::nullopt;
    }
    const QString base = QString::number(pid) + QLatin1Char('/');
    const std::optional<QByteArray> status = KernelFiles::read(KernelFiles::proc(base + "status"));
    const std::optional<QByteArray> comm = KernelFiles::read(KernelFiles::proc(base + "comm"));
    const std::optional<QByteArray> stat = KernelFiles::read(KernelFiles::proc(base + "stat"));
    // The process can end between the three reads, so one missing file discards the others.
    if (!status || !comm || !stat) {
        return std::nullopt;
    }
    const std::optional<quint32> uid = effectiveUid(*status);
    const std::optional<quint64> ticks = startTicks(*stat);
    const std::optional<quint64> boot = bootTime();
    const long perSecond = ::sysconf(_SC_CLK_TCK);
    if (!uid || !ticks || *ticks == 0 || !boot || *boot == 0 || perSecond <= 0) {
        return std::nullopt;
    }
    Record record;
    record.uid = *uid;
    QByteArray name = *comm;
    // The kernel ends comm with a newline; only that one is cut, since the name itself may end in
    // blanks.
    if (name.endsWith('\n')) {
        name.chop(1);
    }
    record.comm = name;
    const quint64 hz = quint64(perSecond);
    // Whole seconds and the remainder are scaled separately, which keeps the products small
    // without losing the fraction. At 100 ticks a second, 12345 ticks give 123 s plus 45 * 1000000
    // / 100 = 450000 µs after boot.
    record.startMicroseconds =
        *boot * 1000000ULL + (*ticks / hz) * 1000000ULL + (*ticks % hz) * 1000000ULL / hz;
    return record;
}

} // namespace kelvo::ProcessInfo
