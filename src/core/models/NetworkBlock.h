#pragma once

#include "core/models/JsonReader.h"
#include "core/models/JsonWriter.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace kelvo {

// One network interface; rates in megabytes (1,048,576 bytes) per second.
struct NetworkBlock
{
    std::optional<QString> name;
    std::optional<double> rx_rate_mbs;
    std::optional<double> tx_rate_mbs;
    std::optional<QString> ip;

    // Each field's JSON key, in the engine's order: decoding and encoding both follow it.
    template <typename Self, typename Visit> static void fields(Self &self, Visit &&visit)
    {
        visit(QStringLiteral("name"), self.name);
        visit(QStringLiteral("rx_rate_mbs"), self.rx_rate_mbs);
        visit(QStringLiteral("tx_rate_mbs"), self.tx_rate_mbs);
        visit(QStringLiteral("ip"), self.ip);
    }
    static NetworkBlock decode(const JsonReader &json) { return json.decodeFields<NetworkBlock>(); }
    QJsonObject encode() const { return JsonWriter::encodeFields(*this); }
};

} // namespace kelvo
