#include "core/models/AnalyzeEntry.h"

#include "core/models/HashSupport.h"
#include "core/models/JsonReader.h"
#include "core/models/JsonWriter.h"

namespace kelvo {

AnalyzeEntry AnalyzeEntry::decode(const JsonReader &json)
{
    AnalyzeEntry entry;
    entry.scan_status = json.text(QStringLiteral("scan_status"));
    entry.name = json.requiredText(QStringLiteral("name"));
    entry.path = json.requiredText(QStringLiteral("path"));
    entry.size = json.requiredInteger(QStringLiteral("size"));
    entry.is_dir = json.flag(QStringLiteral("is_dir"));
    entry.insight = json.flag(QStringLiteral("insight"));
    entry.cleanable = json.flag(QStringLiteral("cleanable"));
    return entry;
}

QJsonObject AnalyzeEntry::encode() const
{
    return JsonWriter()
        .put(QStringLiteral("scan_status"), scan_status)
        .put(QStringLiteral("name"), name)
        .put(QStringLiteral("path"), path)
        .put(QStringLiteral("size"), size)
        .put(QStringLiteral("is_dir"), is_dir)
        .put(QStringLiteral("insight"), insight)
        .put(QStringLiteral("cleanable"), cleanable)
        .object();
}

size_t qHash(const AnalyzeEntry &entry, size_t seed)
{
    seed = hashOptional(entry.scan_status, seed);
    seed = qHashMulti(seed, entry.name, entry.path, entry.size);
    seed = hashOptional(entry.is_dir, seed);
    seed = hashOptional(entry.insight, seed);
    return hashOptional(entry.cleanable, seed);
}

} // namespace kelvo
