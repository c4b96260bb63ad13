/*
 * Reads the memory figures from JSON and writes them back under the same keys. Each field is
 * independent and optional: nothing is derived from the others, so used_percent is passed on as
 * received even when used or total is absent.
 */
#include "core/models/MemoryBlock.h"

#include "core/models/JsonReader.h"
#include "core/models/JsonWriter.h"

namespace kelvo {

MemoryBlock MemoryBlock::decode(const JsonReader &json)
{
    MemoryBlock block;
    // The integer fields reject a fraction such as 1.5 and fail the decoding, while used_percent
    // accepts it.
    block.swap_used = json.integer(QStringLiteral("swap_used"));
    block.used = json.integer(QStringLiteral("used"));
    block.total = json.integer(QStringLiteral("total"));
    block.used_percent = json.real(QStringLiteral("used_percent"));
    block.available = json.integer(QStringLiteral("available"));
    block.pressure = json.text(QStringLiteral("pressure"));
    return block;
}

QJsonObject MemoryBlock::encode() const
{
    return JsonWriter()
        .put(QStringLiteral("swap_used"), swap_used)
        .put(QStringLiteral("used"), used)
        .put(QStringLiteral("total"), total)
        .put(QStringLiteral("used_percent"), used_percent)
        .put(QStringLiteral("available"), available)
        .put(QStringLiteral("pressure"), pressure)
        .object();
}

} // namespace kelvo
