#include "core/models/AnalyzePayload.h"

#include "core/models/JsonReader.h"
#include "core/models/JsonWriter.h"

namespace kelvo {

AnalyzePayload AnalyzePayload::fromJson(const QByteArray &bytes)
{
    return JsonReader::decodeDocument<AnalyzePayload>(bytes);
}

AnalyzePayload AnalyzePayload::decode(const JsonReader &json)
{
    AnalyzePayload payload;
    payload.scan_status = json.text(QStringLiteral("scan_status"));
    payload.path = json.text(QStringLiteral("path"));
    payload.overview = json.flag(QStringLiteral("overview"));
    payload.entries = json.requiredArray<AnalyzeEntry>(QStringLiteral("entries"));
    payload.total_size = json.integer(QStringLiteral("total_size"));
    return payload;
}

QJsonObject AnalyzePayload::encode() const
{
    return JsonWriter()
        .put(QStringLiteral("scan_status"), scan_status)
        .put(QStringLiteral("path"), path)
        .put(QStringLiteral("overview"), overview)
        .put(QStringLiteral("entries"), entries)
        .put(QStringLiteral("total_size"), total_size)
        .object();
}

} // namespace kelvo
