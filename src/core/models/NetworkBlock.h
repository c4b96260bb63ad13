#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

namespace kelvo {

class JsonReader;

// One network interface; rates in megabytes (1,048,576 bytes) per second.
struct NetworkBlock
{
    std::optional<QString> name;
    std::optional<double> rx_rate_mbs;
    std::optional<double> tx_rate_mbs;
    std::optional<QString> ip;

    static NetworkBlock decode(const JsonReader &json);
    QJsonObject encode() const;
};

} // namespace kelvo
