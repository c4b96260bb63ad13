/*
 * Moves a battery's readings between JSON and optional fields. Decoding asks the reader for one
 * value per key, and encoding chains the same five keys, in the same order, into one object. A key
 * renamed on one side must be renamed on the other.
 */
#include "core/models/BatteryBlock.h"

#include "core/models/JsonReader.h"
#include "core/models/JsonWriter.h"

namespace kelvo {

BatteryBlock BatteryBlock::decode(const JsonReader &json)
{
    BatteryBlock block;
    block.percent = json.integer(QStringLiteral("percent"));
    block.status = json.text(QStringLiteral("status"));
    block.health = json.text(QStringLiteral("health"));
    block.cycle_count = json.integer(QStringLiteral("cycle_count"));
    block.capacity = json.integer(QStringLiteral("capacity"));
    return block;
}

QJsonObject BatteryBlock::encode() const
{
    return JsonWriter()
        .put(QStringLiteral("percent"), percent)
        .put(QStringLiteral("status"), status)
        .put(QStringLiteral("health"), health)
        .put(QStringLiteral("cycle_count"), cycle_count)
        .put(QStringLiteral("capacity"), capacity)
        .object();
}

} // namespace kelvo
