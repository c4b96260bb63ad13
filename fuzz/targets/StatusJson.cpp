// The engine's StatusSnapshot document: decoding never fails but with JsonError, and what it
// decodes is written back to the same document.
#include "core/models/JsonError.h"
#include "core/models/StatusSnapshot.h"

#include "support/JsonRoundTrip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace kelvo;
    try {
        fuzz::expectRoundTrip(StatusSnapshot::fromJson(fuzz::bytes(data, size)));
    } catch (const JsonError &) {
    }
    return 0;
}
