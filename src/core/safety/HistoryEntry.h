#pragma once

#include <QDateTime>
#include <QString>
#include <QUuid>

namespace kelvo {

// One finished operation in the operation log.
struct HistoryEntry
{
    // Seconds between 1970-01-01 and 2001-01-01 (UTC), the log's reference date.
    static constexpr double kReferenceDateOffset = 978307200.0;

    QUuid id;
    // When the entry was made: seconds since 2001-01-01 00:00:00 UTC with their fraction,
    // kept as the number the file holds so a rewrite does not round it.
    double stamp = 0;
    QString kind;
    QString summary;

    QDateTime date() const;
    static double stampFor(const QDateTime &date);
    // The wall clock now, to the microsecond.
    static double stampNow();

    bool operator==(const HistoryEntry &) const = default;
};

} // namespace kelvo
