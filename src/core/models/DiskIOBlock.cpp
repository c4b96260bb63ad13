/*
 * Converts disk throughput rates from JSON and back; a rate that is missing or null when read
 * stays absent and is left out again when written.
 */
#include "core/models/DiskIOBlock.h"

#include "core/models/JsonReader.h"
#include "core/models/JsonWriter.h"

namespace kelvo {

DiskIOBlock DiskIOBlock::decode(const JsonReader &json)
{
    DiskIOBlock block;
    block.read_rate = json.real(QStringLiteral("read_rate"));
    block.write_rate = json.real(QStringLiteral("write_rate"));
    return block;
}

QJsonObject DiskIOBlock::encode() const
{
    return JsonWriter()
        .put(QStringLiteral("read_rate"), read_rate)
        .put(QStringLiteral("write_rate"), write_rate)
        .object();
}

} // namespace kelvo
