#include "core/models/AnalyzePayload.h"

#include "core/models/JsonReader.h"

namespace kelvo {

AnalyzePayload AnalyzePayload::fromJson(const QByteArray &bytes)
{
    return JsonReader::decodeDocument<AnalyzePayload>(bytes);
}

} // namespace kelvo
