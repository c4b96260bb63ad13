// The engine's maintenance dry run: tasks numbered in line order, each with a title.
#include "core/models/CleanParsers.h"

#include "support/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace kelvo;
    const QList<OptimizeTask> tasks = CleanParsers::parseOptimizeDryRun(fuzz::text(data, size));
    for (qsizetype i = 0; i < tasks.size(); ++i) {
        KELVO_FUZZ_CHECK(!tasks[i].title.isEmpty());
        tasks[i].reviewKey();
    }
    return 0;
}
