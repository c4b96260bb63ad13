/*
 * Reads one process record from JSON and writes it back under the same seven keys, so a key must
 * be changed in both directions together.
 */
#include "core/models/ProcessBlock.h"

#include "core/models/JsonReader.h"
#include "core/models/JsonWriter.h"

namespace kelvo {

ProcessBlock ProcessBlock::decode(const JsonReader &json)
{
    ProcessBlock block;
    // The pid is read as required because id() returns it as the record's identity. The other
    // fields are optionals, so a missing one stays distinct from zero.
    block.pid = json.requiredInteger(QStringLiteral("pid"));
    block.ppid = json.integer(QStringLiteral("ppid"));
    block.name = json.text(QStringLiteral("name"));
    block.command = json.text(QStringLiteral("command"));
    block.cpu = json.real(QStringLiteral("cpu"));
    block.memory = json.real(QStringLiteral("memory"));
    block.memory_bytes = json.integer(QStringLiteral("memory_bytes"));
    return block;
}

QJsonObject ProcessBlock::encode() const
{
    return JsonWriter()
        .put(QStringLiteral("pid"), pid)
        .put(QStringLiteral("ppid"), ppid)
        .put(QStringLiteral("name"), name)
        .put(QStringLiteral("command"), command)
        .put(QStringLiteral("cpu"), cpu)
        .put(QStringLiteral("memory"), memory)
        .put(QStringLiteral("memory_bytes"), memory_bytes)
        .object();
}

} // namespace kelvo
