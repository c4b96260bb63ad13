// The engine's clean-list file and the friendly names of its paths.
#include "core/models/CleanParsers.h"

#include <QSet>

#include "support/FuzzInput.h"

// Parses the input as a manifest and checks the plan's byte total and item ids, then passes each
// line of the same text to the path namer.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace kelvo;
    const QString text = fuzz::text(data, size);
    const std::optional<CleanPlan> plan = CleanParsers::manifest(text, text);
    if (plan) {
        KELVO_FUZZ_CHECK(plan->totalBytes == CleanPlan::sumBytes(plan->items));
        QSet<QString> ids;
        for (const CleanPlanItem &item : plan->items) {
            KELVO_FUZZ_CHECK(!item.title.isEmpty());
            KELVO_FUZZ_CHECK(item.bytes >= 0);
            KELVO_FUZZ_CHECK(!ids.contains(item.id()));
            ids.insert(item.id());
        }
    }
    // Runs even when no plan came back; only the call itself is exercised, as its result is not
    // used.
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        CleanParsers::name(line);
    }
    return 0;
}
