// The engine's whitelist file: what is read is written back and read again unchanged, so a
// save never drops or alters an entry.
#include "core/safety/WhitelistStore.h"

#include "support/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace kelvo;
    const QStringList entries = WhitelistStore::parse(fuzz::text(data, size));
    for (const QString &entry : entries) {
        KELVO_FUZZ_CHECK(!entry.isEmpty());
        KELVO_FUZZ_CHECK(WhitelistStore::samePath(entry, entry));
    }
    const QStringList again =
        WhitelistStore::parse(QString::fromUtf8(WhitelistStore::serialise(entries)));
    KELVO_FUZZ_CHECK(again == entries);
    return 0;
}
