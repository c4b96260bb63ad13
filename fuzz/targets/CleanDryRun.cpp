// The engine's clean dry run: a plan whose total is the sum of its rows, with unique ids and
// no empty titles, whatever the text.
#include "core/models/CleanParsers.h"

#include <QSet>

#include "support/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace kelvo;
    const CleanPlan plan = CleanParsers::parseDryRun(fuzz::text(data, size));
    KELVO_FUZZ_CHECK(plan.totalBytes == CleanPlan::sumBytes(plan.items));
    QSet<QString> ids;
    for (const CleanPlanItem &item : plan.items) {
        KELVO_FUZZ_CHECK(!item.title.isEmpty());
        KELVO_FUZZ_CHECK(item.bytes >= 0);
        KELVO_FUZZ_CHECK(!ids.contains(item.id()));
        ids.insert(item.id());
    }
    return 0;
}
