/*
 * Serves reads and writes of preferences from a map. Each call is logged before the failure sets
 * are checked, so a call that throws is still in the log, and a failed write leaves the map as it
 * was.
 */
#pragma once

#include "core/services/QuietPrefs.h"
#include "platform/FoundationError.h"

#include <QMap>
#include <QSet>
#include <QStringList>

namespace kelvo::test {

// Quiet's preferences in memory; every call is logged ("read <key>", "write <key>"), and the
// listed keys fail.
class FakeQuietPrefs final : public QuietPrefs
{
public:
    QMap<QString, std::optional<bool>> values;
    QSet<QString> failRead;
    QSet<QString> failWrite;
    QStringList calls;

    std::optional<bool> read(const QuietTweak &tweak) override
    {
        calls << QStringLiteral("read ") + tweak.key;
        if (failRead.contains(tweak.key)) {
            throw FoundationError(FoundationError::FileReadNoPermission);
        }
        // A key that is not in the map yields no value, the same answer as for a preference that
        // was never set.
        return values.value(tweak.key);
    }
    void write(std::optional<bool> value, const QuietTweak &tweak) override
    {
        calls << QStringLiteral("write ") + tweak.key;
        if (failWrite.contains(tweak.key)) {
            throw FoundationError(FoundationError::FileWriteUnknown);
        }
        // Writing no value deletes the entry, so resetting a preference leaves no trace in the
        // map.
        if (value) {
            values.insert(tweak.key, value);
        } else {
            values.remove(tweak.key);
        }
    }
};

} // namespace kelvo::test
