/*
 * Moves processor load readings between JSON and optional fields. Decoding reads the core count as
 * an integer and the rest as reals; encoding writes the same five keys in the same order, so both
 * sides must change together.
 */
#include "core/models/CPUBlock.h"

#include "core/models/JsonReader.h"
#include "core/models/JsonWriter.h"

namespace kelvo {

CPUBlock CPUBlock::decode(const JsonReader &json)
{
    CPUBlock block;
    block.usage = json.real(QStringLiteral("usage"));
    block.load1 = json.real(QStringLiteral("load1"));
    block.load5 = json.real(QStringLiteral("load5"));
    block.load15 = json.real(QStringLiteral("load15"));
    block.core_count = json.integer(QStringLiteral("core_count"));
    return block;
}

QJsonObject CPUBlock::encode() const
{
    return JsonWriter()
        .put(QStringLiteral("usage"), usage)
        .put(QStringLiteral("load1"), load1)
        .put(QStringLiteral("load5"), load5)
        .put(QStringLiteral("load15"), load15)
        .put(QStringLiteral("core_count"), core_count)
        .object();
}

} // namespace kelvo
