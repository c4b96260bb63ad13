/*
 * Turns optional readings into short display texts, with one shared dash for a missing value.
 */
#include "core/models/ReadingFormat.h"

namespace kelvo::ReadingFormat {

namespace {

const QString kMissing = QStringLiteral("—");

} // namespace

QString percent(std::optional<double> value)
{
    return value ? QString::asprintf("%.0f%%", *value) : kMissing;
}

QString degrees(std::optional<double> value)
{
    return value ? QString::asprintf("%.0f", *value) + QStringLiteral("°C") : kMissing;
}

QString speed(std::optional<double> bytesPerSecond)
{
    if (!bytesPerSecond)
        return kMissing;
    const double v = *bytesPerSecond;
    // The larger unit is tested first, since anything from a million up would also pass the
    // thousand test: 2,500,000 gives "2.50 MB/s" and 2,500 gives "2.5 KB/s".
    if (v >= 1'000'000)
        return QString::asprintf("%.2f MB/s", v / 1'000'000);
    if (v >= 1'000)
        return QString::asprintf("%.1f KB/s", v / 1'000);
    return QString::asprintf("%.0f B/s", v);
}

} // namespace kelvo::ReadingFormat
