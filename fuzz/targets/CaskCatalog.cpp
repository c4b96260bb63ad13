// Homebrew's public cask catalogue, read one element at a time.
#include "core/models/JsonError.h"
#include "core/services/InstalledUpdates.h"

#include "support/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace kelvo;
    try {
        const auto casks = InstalledUpdates::catalog(fuzz::bytes(data, size));
        for (auto it = casks.cbegin(); it != casks.cend(); ++it) {
            KELVO_FUZZ_CHECK(it.key() == it.value().token);
            // A cask without the flag counts as not disabled, and a disabled one must not appear
            // in the result at all.
            KELVO_FUZZ_CHECK(!it.value().disabled.value_or(false));
            // The answer is not checked: the call only runs the comparison on arbitrary version
            // text.
            if (it.value().version) {
                InstalledUpdates::newer(*it.value().version, QStringLiteral("1.0"));
            }
        }
    } catch (const JsonError &) {
    }
    return 0;
}
