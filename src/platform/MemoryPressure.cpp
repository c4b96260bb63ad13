/*
 * Reduces the kernel's memory stall figures to one level. level() reads the file afresh on each
 * call, takes the ten-second average from its "some" and "full" lines and compares both with the
 * same threshold.
 */
#include "platform/MemoryPressure.h"

#include "platform/KernelFiles.h"

#include <QList>

#include <cmath>

namespace kelvo::MemoryPressure {
namespace {

constexpr double kStalledShare = 10.0;

// The avg10 figure of the line starting with `kind` ("some avg10=1.23 avg60=… total=…").
std::optional<double> avg10(const QList<QByteArray> &lines, const QByteArray &kind)
{
    for (const QByteArray &line : lines) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 2 || fields[0] != kind || !fields[1].startsWith("avg10=")) {
            continue;
        }
        // From "avg10=1.23" the text after the sixth character, "1.23", is parsed. A malformed,
        // negative or non-finite number gives nothing.
        bool ok = false;
        const double value = fields[1].mid(6).toDouble(&ok);
        if (ok && std::isfinite(value) && value >= 0) {
            return value;
        }
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace

std::optional<int> level()
{
    const std::optional<QByteArray> text =
        KernelFiles::read(KernelFiles::proc(QStringLiteral("pressure/memory")));
    if (!text) {
        return std::nullopt;
    }
    const QList<QByteArray> lines = text->split('\n');
    const std::optional<double> some = avg10(lines, "some");
    const std::optional<double> full = avg10(lines, "full");
    if (!some || !full) {
        return std::nullopt;
    }
    // The graver figure is tested first: full 12 gives 4 whatever `some` is, while full 3 with
    // some 12 gives 2.
    if (*full >= kStalledShare) {
        return 4;
    }
    return *some >= kStalledShare ? 2 : 1;
}

} // namespace kelvo::MemoryPressure
