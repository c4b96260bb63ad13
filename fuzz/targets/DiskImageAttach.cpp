// The disk-image tool's attach output (a property list): every mount point of its entities is
// among those detached after a failure, so no image stays attached.
#include "core/services/AppUpdateInstaller.h"
#include "platform/PropertyList.h"

#include "support/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace kelvo;
    const auto document = PropertyList::parse(fuzz::bytes(data, size));
    if (!document) {
        return 0;
    }
    const AppUpdateInstaller::AttachedVolumes volumes =
        AppUpdateInstaller::attachedVolumes(document->root);
    for (const QString &point : volumes.named) {
        KELVO_FUZZ_CHECK(point.startsWith(QLatin1Char('/')));
        KELVO_FUZZ_CHECK(volumes.named.count(point) == 1);
    }
    if (volumes.entities) {
        for (const QString &point : *volumes.entities) {
            KELVO_FUZZ_CHECK(!point.startsWith(QLatin1Char('/')) || volumes.named.contains(point));
        }
    }
    return 0;
}
