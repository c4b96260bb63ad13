/*
 * Carries optional temperature, fan and power readings between a JSON object and the struct, using
 * one key per field in each direction.
 */
#include "core/models/ThermalBlock.h"

#include "core/models/JsonReader.h"
#include "core/models/JsonWriter.h"

namespace kelvo {

ThermalBlock ThermalBlock::decode(const JsonReader &json)
{
    ThermalBlock block;
    block.cpu_temp = json.real(QStringLiteral("cpu_temp"));
    block.gpu_temp = json.real(QStringLiteral("gpu_temp"));
    block.battery_temp = json.real(QStringLiteral("battery_temp"));
    block.fan_speed = json.real(QStringLiteral("fan_speed"));
    block.battery_power = json.real(QStringLiteral("battery_power"));
    block.adapter_power = json.real(QStringLiteral("adapter_power"));
    block.system_power = json.real(QStringLiteral("system_power"));
    return block;
}

// The keys must be spelled exactly as in decode(), or a reading written here would not be found
// when the object is read back. A new field needs its line in both.
QJsonObject ThermalBlock::encode() const
{
    return JsonWriter()
        .put(QStringLiteral("cpu_temp"), cpu_temp)
        .put(QStringLiteral("gpu_temp"), gpu_temp)
        .put(QStringLiteral("battery_temp"), battery_temp)
        .put(QStringLiteral("fan_speed"), fan_speed)
        .put(QStringLiteral("battery_power"), battery_power)
        .put(QStringLiteral("adapter_power"), adapter_power)
        .put(QStringLiteral("system_power"), system_power)
        .object();
}

} // namespace kelvo
