/*
 * Maps one volume to and from a JSON object, with the same five keys in both directions; a key
 * renamed on one side must be renamed on the other.
 */
#include "core/models/DiskBlock.h"

#include "core/models/JsonReader.h"
#include "core/models/JsonWriter.h"

namespace kelvo {

DiskBlock DiskBlock::decode(const JsonReader &json)
{
    DiskBlock block;
    block.mount = json.text(QStringLiteral("mount"));
    block.used = json.integer(QStringLiteral("used"));
    block.total = json.integer(QStringLiteral("total"));
    // Taken as reported, not computed from used and total, so it need not match their ratio.
    block.used_percent = json.real(QStringLiteral("used_percent"));
    block.purgeable = json.integer(QStringLiteral("purgeable"));
    return block;
}

QJsonObject DiskBlock::encode() const
{
    return JsonWriter()
        .put(QStringLiteral("mount"), mount)
        .put(QStringLiteral("used"), used)
        .put(QStringLiteral("total"), total)
        .put(QStringLiteral("used_percent"), used_percent)
        .put(QStringLiteral("purgeable"), purgeable)
        .object();
}

} // namespace kelvo
