// The Doctor's kernel values over a fake tree written from the input: the processor's
// "model name" from proc/cpuinfo and the machine's model from the DMI product name under sys.
// A value is a text ending in its zero byte; the Doctor's text of it holds no zero byte.
#include "platform/KernelValues.h"
#include "features/doctor/DoctorViewModel.h"
#include "platform/KernelFiles.h"

#include "support/FuzzInput.h"
#include "support/KernelTree.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace kelvo;
    fuzz::writeKernelTree(data, size);

    for (const char *name : {"machdep.cpu.brand_string", "hw.model", "sysctl.proc_translated"}) {
        const std::optional<QByteArray> value = KernelValues::byName(QString::fromLatin1(name));
        KELVO_FUZZ_CHECK(!value || value->endsWith('\0'));
        const std::optional<QString> text = DoctorViewModel::kernelText(value);
        KELVO_FUZZ_CHECK(text.has_value() == (value && value->size() > 1));
        KELVO_FUZZ_CHECK(!text || !text->contains(QChar(u'\0')));
    }
    return 0;
}
