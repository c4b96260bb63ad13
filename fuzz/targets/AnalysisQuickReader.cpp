// The quick reader of the engine's disk analysis against JsonReader: whatever the quick reader
// takes, JsonReader reads to the very same record, so the shortcut never changes a result.
#include "core/models/AnalyzePayload.h"
#include "core/models/AnalyzePayloadReader.h"
#include "core/models/JsonError.h"
#include "core/models/JsonReader.h"

#include "support/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace kelvo;
    const QByteArray bytes = fuzz::bytes(data, size);
    const std::optional<AnalyzePayload> quick = AnalyzePayloadReader::read(bytes);
    if (!quick) {
        return 0;
    }
    std::optional<AnalyzePayload> full;
    try {
        full = JsonReader::decodeDocument<AnalyzePayload>(bytes);
    } catch (const JsonError &error) {
        std::fprintf(stderr, "JsonReader refuses what the quick reader took: %s\n", error.what());
    }
    KELVO_FUZZ_CHECK(full.has_value());
    KELVO_FUZZ_CHECK(full->entries == quick->entries);
    KELVO_FUZZ_CHECK(full->encode() == quick->encode());
    return 0;
}
