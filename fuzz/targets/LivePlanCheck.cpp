// The removal's live-plan check: the reviewed preview and the live output, split from one
// input at its first NUL; the first byte also gives the number of apps.
#include "core/cli/MoleUninstallSession.h"

#include "support/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace kelvo;
    const int count = size > 0 ? data[0] % 8 : 1;
    const auto [preview, live] = fuzz::split(data, size);
    const QString previewText = QString::fromUtf8(preview);
    const QString liveText = QString::fromUtf8(live);
    const bool once = MoleCLI::matchesPlan(previewText, liveText, count);
    KELVO_FUZZ_CHECK(once == MoleCLI::matchesPlan(previewText, liveText, count));
    return 0;
}
