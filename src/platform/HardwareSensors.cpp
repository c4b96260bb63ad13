/*
 * Reads processor and graphics temperatures and the graphics load from small text files that the
 * kernel exposes, all through KernelFiles. For temperatures, each monitor chip is first judged by
 * its name; only a chip that can still fill a gap has its inputs read into a list, from which a
 * rule for that chip family picks one value. Thermal zones are the fallback for the processor
 * alone. A file that is absent or holds no number counts as no reading, so the search moves on
 * instead of failing.
 */
#include "platform/HardwareSensors.h"

#include "platform/KernelFiles.h"

#include <QList>
#include <QString>

#include <algorithm>
#include <cmath>

namespace kelvo {
namespace {

// One temperature input of a chip: the number from its file name, its label (empty when there is
// none) and its value in degrees Celsius.
struct Input
{
    int index = 0;
    QString label;
    double degrees = 0;
};

std::optional<double> number(const QByteArray &text)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok && std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
}

// A chip's temperature inputs in index order; inputs that hold no number are left out.
QList<Input> inputs(const QString &chip)
{
    QList<Input> result;
    const QStringList files =
        KernelFiles::files(chip, QStringLiteral("temp"), QStringLiteral("_input"));
    for (const QString &file : files) {
        bool ok = false;
        // Cuts off the 4 characters of "temp" and the 6 of "_input": "temp12_input" has 12
        // characters, so 2 are taken from position 4, giving 12.
        const int index = file.mid(4, file.size() - 10).toInt(&ok);
        const auto milli = number(KernelFiles::readTrimmed(chip + QLatin1Char('/') + file));
        if (!ok || !milli) {
            continue;
        }
        // An input without a label file stays in the list with an empty label, so it can still
        // serve as a chip's first input.
        const QString label = QString::fromUtf8(
            KernelFiles::readTrimmed(chip + QStringLiteral("/temp%1_label").arg(index)));
        result.append({index, label, *milli / 1000.0});
    }
    // The list from files() is not in index order: these names end in "_input" rather than in
    // digits, so they compare as plain text and "temp10_input" comes before "temp2_input".
    // gpuFromChip relies on the first element having the lowest index.
    std::sort(result.begin(), result.end(),
              [](const Input &a, const Input &b) { return a.index < b.index; });
    return result;
}

std::optional<double> labelled(const QList<Input> &list, const QString &label)
{
    for (const Input &input : list) {
        if (input.label == label) {
            return input.degrees;
        }
    }
    return std::nullopt;
}

// The mean of the inputs whose label starts with "Core": 50 and 60 degrees give 55. Without such
// an input the result is nothing, which also avoids dividing by zero.
std::optional<double> coreMean(const QList<Input> &list)
{
    double sum = 0;
    int count = 0;
    for (const Input &input : list) {
        if (input.label.startsWith(QStringLiteral("Core"))) {
            sum += input.degrees;
            ++count;
        }
    }
    return count > 0 ? std::optional<double>(sum / count) : std::nullopt;
}

bool isCpuChip(const QString &name)
{
    return name == QStringLiteral("coretemp") || name == QStringLiteral("k10temp") ||
           name == QStringLiteral("zenpower");
}

bool isGpuChip(const QString &name)
{
    return name == QStringLiteral("amdgpu") || name == QStringLiteral("radeon") ||
           name == QStringLiteral("nouveau");
}

// Nothing here means that the chip has no usable input, and temperatures() then goes on to the
// next chip.
std::optional<double> cpuFromChip(const QString &name, const QList<Input> &list)
{
    if (name == QStringLiteral("coretemp")) {
        if (const auto package = labelled(list, QStringLiteral("Package id 0"))) {
            return package;
        }
        return coreMean(list);
    }
    // "coretemp" has returned above, so this branch serves the other processor chips.
    if (isCpuChip(name)) {
        if (const auto die = labelled(list, QStringLiteral("Tdie"))) {
            return die;
        }
        return labelled(list, QStringLiteral("Tctl"));
    }
    return std::nullopt;
}

std::optional<double> gpuFromChip(const QString &name, const QList<Input> &list)
{
    if (!isGpuChip(name)) {
        return std::nullopt;
    }
    if (const auto edge = labelled(list, QStringLiteral("edge"))) {
        return edge;
    }
    return list.isEmpty() ? std::nullopt : std::optional<double>(list.first().degrees);
}

// A zone of the right type whose temperature cannot be read does not end the search; the next
// matching zone is tried.
std::optional<double> cpuThermalZone()
{
    const QString root = KernelFiles::sys(QStringLiteral("class/thermal"));
    for (const QString &zone : KernelFiles::folders(root, QStringLiteral("thermal_zone"))) {
        const QString dir = root + QLatin1Char('/') + zone;
        const QByteArray type = KernelFiles::readTrimmed(dir + QStringLiteral("/type"));
        if (type != "x86_pkg_temp" && type != "cpu_thermal") {
            continue;
        }
        if (const auto milli = number(KernelFiles::readTrimmed(dir + QStringLiteral("/temp")))) {
            return *milli / 1000.0;
        }
    }
    return std::nullopt;
}

} // namespace

HardwareSensors HardwareSensors::temperatures()
{
    HardwareSensors result;
    const QString root = KernelFiles::sys(QStringLiteral("class/hwmon"));
    // The folders come in numeric order, hwmon2 before hwmon10, so the lowest-numbered chip that
    // gives a value wins.
    for (const QString &chip : KernelFiles::folders(root, QStringLiteral("hwmon"))) {
        if (result.cpu && result.gpu) {
            break;
        }
        const QString dir = root + QLatin1Char('/') + chip;
        const QString name =
            QString::fromUtf8(KernelFiles::readTrimmed(dir + QStringLiteral("/name")));
        // A value once found is never replaced, while a chip that gave nothing leaves the place
        // open for a later one.
        const bool wantCpu = !result.cpu && isCpuChip(name);
        const bool wantGpu = !result.gpu && isGpuChip(name);
        if (!wantCpu && !wantGpu) {
            continue; // a chip of no interest: its inputs are not read
        }
        const QList<Input> list = inputs(dir);
        if (wantCpu) {
            result.cpu = cpuFromChip(name, list);
        }
        if (wantGpu) {
            result.gpu = gpuFromChip(name, list);
        }
    }
    if (!result.cpu) {
        result.cpu = cpuThermalZone();
    }
    return result;
}

std::optional<double> HardwareSensors::gpuBusyPercent()
{
    std::optional<double> busiest;
    const QString root = KernelFiles::sys(QStringLiteral("class/drm"));
    for (const QString &card : KernelFiles::folders(root, QStringLiteral("card"))) {
        if (card.contains(QLatin1Char('-'))) {
            continue; // a connector ("card0-DP-1"), not a device
        }
        const auto busy = number(KernelFiles::readTrimmed(
            root + QLatin1Char('/') + card + QStringLiteral("/device/gpu_busy_percent")));
        // Readings outside 0 to 100 are dropped; of cards at 12 and 40 the result is 40.
        if (busy && *busy >= 0 && *busy <= 100 && (!busiest || *busy > *busiest)) {
            busiest = busy;
        }
    }
    return busiest;
}

} // namespace kelvo
