// The thermal state over a fake tree written from the input ("sys/class/thermal/…"): always
// one of the five levels.
#include "platform/ThermalState.h"
#include "platform/KernelFiles.h"

#include "support/FuzzInput.h"
#include "support/KernelTree.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace kelvo;
    fuzz::writeKernelTree(data, size);
    const ThermalState::Level level = ThermalState::current();
    KELVO_FUZZ_CHECK(level >= ThermalState::Unknown && level <= ThermalState::Critical);
    return 0;
}
