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
    const qint64 pid = fields[0].toLongLong(&ok);
    if (!ok || pid <= 0) {
        return std::nullopt;
    }
    // "nan" and "inf" convert too, and a NaN would break the sort's ordering.
    const double cpu = fields[1].toDouble(&ok);
    if (!ok || !std::isfinite(cpu)) {
        return std::nullopt;
    }
    const qint64 residentKiB = fields[2].toLongLong(&ok);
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
    QList<ProcessBlock> processes;
    processes.reserve(output.count(QLatin1Char('\n')) + 1);
    for (const QStringView line :
         QStringView(output).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (auto process = parseLine(line)) {
            processes.append(std::move(*process));
        }
    }
    std::stable_sort(processes.begin(), processes.end(),
                     [](const ProcessBlock &a, const ProcessBlock &b) {
                         return a.cpu.value_or(0) > b.cpu.value_or(0);
                     });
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
