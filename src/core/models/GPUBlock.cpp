/*
 * Reads one graphics processor's record from JSON and writes it back; core_count must be a whole
 * number while usage may have a fraction, and absent fields stay absent both ways.
 */
#include "core/models/GPUBlock.h"

#include "core/models/JsonReader.h"
#include "core/models/JsonWriter.h"

namespace kelvo {

GPUBlock GPUBlock::decode(const JsonReader &json)
{
    GPUBlock block;
    block.core_count = json.integer(QStringLiteral("core_count"));
    block.name = json.text(QStringLiteral("name"));
    block.usage = json.real(QStringLiteral("usage"));
    return block;
}

QJsonObject GPUBlock::encode() const
{
    return JsonWriter()
        .put(QStringLiteral("core_count"), core_count)
        .put(QStringLiteral("name"), name)
        .put(QStringLiteral("usage"), usage)
        .object();
}

} // namespace kelvo
