// The background-task registration report: every record names a file and a name.
#include "core/services/BackgroundItemsScanner.h"

#include "support/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace kelvo;
    for (const StartupItem &item :
         BackgroundItemsScanner::parseReport(fuzz::text(data, size), 501)) {
        KELVO_FUZZ_CHECK(!item.name.isEmpty());
    }
    return 0;
}
