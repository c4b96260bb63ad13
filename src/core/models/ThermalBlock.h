#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

namespace kelvo {

class JsonReader;

// Temperatures in degrees Celsius, fan and power as the engine reports them.
struct ThermalBlock
{
    std::optional<double> cpu_temp;
    std::optional<double> gpu_temp;
    std::optional<double> battery_temp;
    std::optional<double> fan_speed;
    std::optional<double> battery_power;
    std::optional<double> adapter_power;
    std::optional<double> system_power;

    static ThermalBlock decode(const JsonReader &json);
    QJsonObject encode() const;
};

} // namespace kelvo
