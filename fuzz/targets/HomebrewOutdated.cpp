// Homebrew's "outdated --json=v2" report: a bad entry refuses the whole report, and the ids
// of what is accepted are unique.
#include "core/cli/CLIError.h"
#include "core/models/JsonError.h"
#include "core/services/UpdateChecker.h"

#include <QSet>

#include "support/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace kelvo;
    try {
        QSet<QString> ids;
        for (const AppUpdateItem &item : UpdateChecker::parse(fuzz::text(data, size))) {
            KELVO_FUZZ_CHECK(!ids.contains(item.id));
            ids.insert(item.id);
        }
    } catch (const CLIError &) {
    } catch (const JsonError &) {
    }
    return 0;
}
