// Lines of "ps -axo pid=,pcpu=,rss=,comm=": every row has a finite CPU share and a name.
#include "core/services/ProcessReadings.h"

#include <cmath>

#include "support/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace kelvo;
    for (const ProcessBlock &process : ProcessReadings::parse(fuzz::text(data, size))) {
        if (process.cpu) {
            KELVO_FUZZ_CHECK(std::isfinite(*process.cpu));
        }
        if (process.name) {
            KELVO_FUZZ_CHECK(!process.name->isEmpty());
        }
    }
    return 0;
}
