#pragma once

#include "core/models/JsonReader.h"
#include "core/models/JsonWriter.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace kelvo {

// One battery; percent is the charge, 0 to 100.
struct BatteryBlock
{
    std::optional<qint64> percent;
    std::optional<QString> status;
    std::optional<QString> health;
    std::optional<qint64> cycle_count;
    std::optional<qint64> capacity;

    // Each field's JSON key, in the engine's order: decoding and encoding both follow it.
    template <typename Self, typename Visit> static void fields(Self &self, Visit &&visit)
    {
        visit(QStringLiteral("percent"), self.percent);
        visit(QStringLiteral("status"), self.status);
        visit(QStringLiteral("health"), self.health);
        visit(QStringLiteral("cycle_count"), self.cycle_count);
        visit(QStringLiteral("capacity"), self.capacity);
    }
    static BatteryBlock decode(const JsonReader &json) { return json.decodeFields<BatteryBlock>(); }
    QJsonObject encode() const { return JsonWriter::encodeFields(*this); }
};

} // namespace kelvo
