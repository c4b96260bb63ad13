/*
 * Converts the log's time stamps, counted in seconds from 2001, to calendar dates and back.
 */
#include "core/safety/HistoryEntry.h"

#include <chrono>
#include <cmath>

namespace kelvo {

QDateTime HistoryEntry::date() const
{
    const double unixMs = (stamp + kReferenceDateOffset) * 1000.0;
    // Rounds to whole milliseconds, so a stamp taken by stampNow() can lose its microseconds on
    // the way through a date.
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::llround(unixMs)), Qt::UTC);
}

double HistoryEntry::stampFor(const QDateTime &date)
{
    return static_cast<double>(date.toMSecsSinceEpoch()) / 1000.0 - kReferenceDateOffset;
}

double HistoryEntry::stampNow()
{
    using namespace std::chrono;
    const auto micros = duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
    return static_cast<double>(micros) / 1e6 - kReferenceDateOffset;
}

} // namespace kelvo
