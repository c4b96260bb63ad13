// Quiet's undo record ("undo.json"): anything but its own form is refused as corrupt, and
// what is read is written back and read again unchanged, so a save keeps every entry.
#include "core/services/QuietTweaks.h"
#include "platform/FoundationError.h"

#include "support/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace kelvo;
    QuietTweaks::Records records;
    try {
        records = QuietTweaks::decode(fuzz::bytes(data, size));
    } catch (const FoundationError &) {
        return 0;
    }
    const QByteArray once = QuietTweaks::encode(records);
    KELVO_FUZZ_CHECK(QuietTweaks::decode(once) == records);
    KELVO_FUZZ_CHECK(QuietTweaks::encode(QuietTweaks::decode(once)) == once);
    return 0;
}
