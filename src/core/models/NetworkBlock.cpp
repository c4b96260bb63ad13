/*
 * Reads one network interface from JSON and writes it back under the same four keys. A key renamed
 * in one direction must be renamed in the other, or that field is lost on a round trip.
 */
#include "core/models/NetworkBlock.h"

#include "core/models/JsonReader.h"
#include "core/models/JsonWriter.h"

namespace kelvo {

NetworkBlock NetworkBlock::decode(const JsonReader &json)
{
    NetworkBlock block;
    block.name = json.text(QStringLiteral("name"));
    block.rx_rate_mbs = json.real(QStringLiteral("rx_rate_mbs"));
    block.tx_rate_mbs = json.real(QStringLiteral("tx_rate_mbs"));
    block.ip = json.text(QStringLiteral("ip"));
    return block;
}

QJsonObject NetworkBlock::encode() const
{
    return JsonWriter()
        .put(QStringLiteral("name"), name)
        .put(QStringLiteral("rx_rate_mbs"), rx_rate_mbs)
        .put(QStringLiteral("tx_rate_mbs"), tx_rate_mbs)
        .put(QStringLiteral("ip"), ip)
        .object();
}

} // namespace kelvo
