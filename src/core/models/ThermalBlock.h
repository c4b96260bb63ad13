#pragma once

#include "core/models/JsonReader.h"
#include "core/models/JsonWriter.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace kelvo {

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

    // Each field's JSON key, in the engine's order: decoding and encoding both follow it.
    template <typename Self, typename Visit> static void fields(Self &self, Visit &&visit)
    {
        visit(QStringLiteral("cpu_temp"), self.cpu_temp);
        visit(QStringLiteral("gpu_temp"), self.gpu_temp);
        visit(QStringLiteral("battery_temp"), self.battery_temp);
        visit(QStringLiteral("fan_speed"), self.fan_speed);
        visit(QStringLiteral("battery_power"), self.battery_power);
        visit(QStringLiteral("adapter_power"), self.adapter_power);
        visit(QStringLiteral("system_power"), self.system_power);
    }
    static ThermalBlock decode(const JsonReader &json) { return json.decodeFields<ThermalBlock>(); }
    QJsonObject encode() const { return JsonWriter::encodeFields(*this); }
};

} // namespace kelvo
