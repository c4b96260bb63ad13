#include "core/models/AnalyzePayload.h"

#include "core/models/AnalyzePayloadReader.h"
#include "core/models/JsonReader.h"

namespace kelvo {

AnalyzePayload AnalyzePayload::fromJson(const QByteArray &bytes)
{
    // Large listings are plain documents: the quick reader takes them; JsonReader reads the
    // rest and words every error.
    if (std::optional<AnalyzePayload> quick = AnalyzePayloadReader::read(bytes)) {
        return std::move(*quick);
    }
    return JsonReader::decodeDocument<AnalyzePayload>(bytes);
}

} // namespace kelvo
