// The engine's app list: every decoded app is written back to the same element.
#include "core/models/JsonError.h"
#include "core/models/SoftwareApp.h"

#include "support/JsonRoundTrip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace kelvo;
    try {
        for (const SoftwareApp &app : SoftwareApp::listFromJson(fuzz::bytes(data, size))) {
            fuzz::expectRoundTrip(app);
        }
    } catch (const JsonError &) {
    }
    return 0;
}
