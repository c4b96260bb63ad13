// launchctl's "print-disabled" and "print" texts.
#include "core/services/KelvoTool.h"

#include "support/FuzzInput.h"

// Gives one text to both parsers; the overrides go unchecked, while a loaded label must not be
// empty.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace kelvo;
    const QString text = fuzz::text(data, size);
    KelvoTool::parseOverrides(text);
    for (const QString &label : KelvoTool::parseLoadedLabels(text)) {
        KELVO_FUZZ_CHECK(!label.isEmpty());
    }
    return 0;
}
