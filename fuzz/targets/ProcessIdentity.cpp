// The process identity the Pulse quit checks, read over a fake tree written from the input
// ("proc/stat", "proc/<pid>/status", "comm", "stat"): a record only with a start time, and the
// start field of any stat line counted after its last ")".
#include "platform/KernelFiles.h"
#include "platform/ProcessInfo.h"

#include "support/FuzzInput.h"
#include "support/KernelTree.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace kelvo;
    fuzz::writeKernelTree(data, size);
    for (const qint64 pid : {1, 42, 4321}) {
        const std::optional<ProcessInfo::Record> record = ProcessInfo::read(pid);
        const std::optional<QByteArray> stat =
            KernelFiles::read(KernelFiles::proc(QString::number(pid) + QStringLiteral("/stat")));
        if (record) {
            KELVO_FUZZ_CHECK(stat.has_value());
            const std::optional<quint64> ticks = ProcessInfo::startTicks(*stat);
            KELVO_FUZZ_CHECK(ticks && *ticks > 0);
        }
        if (stat) {
            ProcessInfo::startTicks(*stat);
        }
    }
    // Outside the pid range nothing is read.
    KELVO_FUZZ_CHECK(!ProcessInfo::read(0) && !ProcessInfo::read(-1) &&
                     !ProcessInfo::read(qint64(1) << 31));
    return 0;
}
