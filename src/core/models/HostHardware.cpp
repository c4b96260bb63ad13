/*
 * Reads the machine's description from JSON and writes it back; all three texts are optional, so
 * an empty object decodes to a record without values and encodes to an empty object again.
 */
#include "core/models/HostHardware.h"

#include "core/models/JsonReader.h"
#include "core/models/JsonWriter.h"

namespace kelvo {

HostHardware HostHardware::decode(const JsonReader &json)
{
    HostHardware block;
    block.model = json.text(QStringLiteral("model"));
    block.cpu_model = json.text(QStringLiteral("cpu_model"));
    block.os_version = json.text(QStringLiteral("os_version"));
    return block;
}

QJsonObject HostHardware::encode() const
{
    return JsonWriter()
        .put(QStringLiteral("model"), model)
        .put(QStringLiteral("cpu_model"), cpu_model)
        .put(QStringLiteral("os_version"), os_version)
        .object();
}

} // namespace kelvo
