#include "core/services/ProcessReadings.h"

#include "core/Concurrency.h"
#include "core/cli/CLIExecutor.h"
#include "platform/DefaultRoute.h"
#include "platform/SystemTools.h"
#include "platform/WirelessInterface.h"

#include <QStringView>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cmath>
#include <vector>

namespace kelvo::ProcessReadings {
namespace {

constexpr double kListingLimit = 6.0;
constexpr qint64 kMaxResidentKiB = qint64(1) << 53; // × 1024 stays inside 64 bits
constexpr int kWeakestSignal = -120;

// Blanks and tabs: what surrounds a command (line breaks are not trimmed).
bool isBlank(QChar c)
{
    return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
}

QStringView trimBlanks(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text[begin])) {
        ++begin;
    }
    while (end > begin && isBlank(text[end - 1])) {
        --end;
    }
    return text.sliced(begin, end - begin);
}

// The part after the last "/", trailing slashes ignored; "/" stays "/".
QString lastPathComponent(QStringView path)
{
    while (path.size() > 1 && path.endsWith(QLatin1Char('/'))) {
        path.chop(1);
    }
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0 || path.size() == 1) {
        return path.toString();
    }
    return path.sliced(slash + 1).toString();
}

// Plain decimal digits, what ps writes, are read here without the locale machinery; every
// other text goes to Qt's own conversion. Both give the same figure for plain digits.
std::optional<qint64> plainInteger(QStringView text)
{
    if (text.isEmpty() || text.size() > 18) {
        return std::nullopt;
    }
    qint64 value = 0;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < u'0' || u > u'9') {
            return std::nullopt;
        }
        value = value * 10 + (u - u'0');
    }
    return value;
}

qint64 toInteger(QStringView text, bool *ok)
{
    if (const std::optional<qint64> value = plainInteger(text)) {
        *ok = true;
        return *value;
    }
    return text.toLongLong(ok);
}

// "12" or "12.5": at most 15 digits, so the digits are exact in a double and one division by
// an exact power of ten gives the correctly rounded figure, as Qt's conversion does.
double toNumber(QStringView text, bool *ok)
{
    static constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                              1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    const qsizetype dot = text.indexOf(QLatin1Char('.'));
    const QStringView whole = dot < 0 ? text : text.first(dot);
    const QStringView fraction = dot < 0 ? QStringView() : text.sliced(dot + 1);
    if (!whole.isEmpty() && (dot < 0 || !fraction.isEmpty()) &&
        whole.size() + fraction.size() <= 15) {
        const std::optional<qint64> a = plainInteger(whole);
        const std::optional<qint64> b = fraction.isEmpty() ? 0 : plainInteger(fraction);
        if (a && b) {
            const qint64 digits = *a * static_cast<qint64>(kPowersOfTen[fraction.size()]) + *b;
            *ok = true;
            return static_cast<double>(digits) / kPowersOfTen[fraction.size()];
        }
    }
    return text.toDouble(ok);
}

// Splits off three fields separated by white space; the rest, from just after the white space
// that ended the third, is the command as it stands.
std::optional<ProcessBlock> parseLine(QStringView line)
{
    QStringView fields[3];
    qsizetype at = 0;
    for (QStringView &field : fields) {
        while (at < line.size() && line[at].isSpace()) {
            ++at;
        }
        const qsizetype start = at;
        while (at < line.size() && !line[at].isSpace()) {
            ++at;
        }
        if (at == start) {
            return std::nullopt;
        }
        field = line.sliced(start, at - start);
    }
    if (at >= line.size()) {
        return std::nullopt; // three fields only
    }
    const QStringView command = trimBlanks(line.sliced(at + 1));
    if (command.isEmpty()) {
        return std::nullopt;
    }

    bool ok = false;
    const qint64 pid = toInteger(fields[0], &ok);
    if (!ok || pid <= 0) {
        return std::nullopt;
    }
    // "nan" and "inf" convert too, and a NaN would break the sort's ordering.
    const double cpu = toNumber(fields[1], &ok);
    if (!ok || !std::isfinite(cpu)) {
        return std::nullopt;
    }
    const qint64 residentKiB = toInteger(fields[2], &ok);
    if (!ok || residentKiB < 0 || residentKiB >= kMaxResidentKiB) {
        return std::nullopt;
    }

    ProcessBlock process;
    process.pid = pid;
    process.command = command.toString();
    process.name = lastPathComponent(command);
    process.cpu = cpu;
    process.memory_bytes = residentKiB * 1024;
    return process;
}

} // namespace

QList<ProcessBlock> parse(const QString &output)
{
    std::vector<ProcessBlock> parsed;
    const QStringView text(output);
    for (qsizetype at = 0; at < text.size();) {
        qsizetype end = text.indexOf(QLatin1Char('\n'), at);
        if (end < 0) {
            end = text.size();
        }
        if (end > at) {
            if (auto process = parseLine(text.sliced(at, end - at))) {
                parsed.push_back(std::move(*process));
            }
        }
        at = end + 1;
    }
    // Sorted by reference, then moved once into place.
    std::vector<ProcessBlock *> order;
    order.reserve(parsed.size());
    for (ProcessBlock &process : parsed) {
        order.push_back(&process);
    }
    std::stable_sort(order.begin(), order.end(), [](const ProcessBlock *a, const ProcessBlock *b) {
        return a->cpu.value_or(0) > b->cpu.value_or(0);
    });
    QList<ProcessBlock> processes;
    processes.reserve(static_cast<qsizetype>(order.size()));
    for (ProcessBlock *process : order) {
        processes.append(std::move(*process));
    }
    return processes;
}

QFuture<QList<ProcessBlock>> read()
{
    const CLIExecutor::Environment environment{{QStringLiteral("LC_ALL"), QStringLiteral("C")}};
    return CLIExecutor::run(SystemTools::path(QStringLiteral("/bin/ps")),
                            {QStringLiteral("-axo"), QStringLiteral("pid=,pcpu=,rss=,comm=")},
                            environment, kListingLimit, std::nullopt, true)
        .then(pools::utility(), [](const QString &output) { return parse(output); })
        .onFailed([] { return QList<ProcessBlock>(); });
}

QFuture<std::optional<WiFiSignal>> wifi()
{
    return QtConcurrent::run(pools::utility(), []() -> std::optional<WiFiSignal> {
        const std::optional<QString> name = WirelessInterface::first();
        if (!name) {
            return std::nullopt;
        }
        const std::optional<int> level = WirelessInterface::signalLevel(*name);
        if (!level || *level < kWeakestSignal || *level >= 0) {
            return std::nullopt;
        }
        return WiFiSignal{*name, *level};
    });
}

std::optional<QString> route()
{
    return DefaultRoute::primaryInterface();
}

} // namespace kelvo::ProcessReadings
