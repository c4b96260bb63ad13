// Kelvo's operation log file: whatever the file holds, a new entry is written with the old
// ones after it, and reading the file back gives exactly what the store holds.
#include "core/safety/OperationLogStore.h"

#include <QFile>
#include <QTemporaryDir>

#include "support/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace kelvo;
    static QTemporaryDir scratch;
    const QString path = scratch.path() + QStringLiteral("/operation-log.json");
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            return 0;
        }
        file.write(fuzz::bytes(data, size));
    }
    OperationLogStore store(path);
    const QList<HistoryEntry> before = store.entries();
    store.log(QStringLiteral("clean"), QStringLiteral("Cleaned 1 item"));
    KELVO_FUZZ_CHECK(store.entries().mid(1) == before.mid(0, OperationLogStore::kLimit - 1));
    OperationLogStore reread(path);
    KELVO_FUZZ_CHECK(reread.entries() == store.entries());
    return 0;
}
