#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

namespace kelvo {

class JsonReader;

// One battery; percent is the charge, 0 to 100.
struct BatteryBlock
{
    std::optional<qint64> percent;
    std::optional<QString> status;
    std::optional<QString> health;
    std::optional<qint64> cycle_count;
    std::optional<qint64> capacity;

    static BatteryBlock decode(const JsonReader &json);
    QJsonObject encode() const;
};

} // namespace kelvo
