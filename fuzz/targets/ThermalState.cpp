// The thermal state over a fake tree written from the input ("sys/class/thermal/…"): always
// one of the five levels.
#include "platform/ThermalState.h"
#include "platform/KernelFiles.h"

#include "support/FakeTree.h"
#include "support/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace kelvo;
    static fuzz::FakeTree tree;
    tree.write(data, size);
    KernelFiles::setRootsForTesting(tree.root() + QStringLiteral("/proc"),
                                    tree.root() + QStringLiteral("/sys"));
    const ThermalState::Level level = ThermalState::current();
    KELVO_FUZZ_CHECK(level >= ThermalState::Unknown && level <= ThermalState::Critical);
    return 0;
}
