// The display rewrites of engine text and the version reader.
#include "core/cli/EngineDisplay.h"

#include <QVariant>

#include "support/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace kelvo;
    const QString text = fuzz::text(data, size);
    EngineDisplay::stripEscapeCodes(text);
    EngineDisplay::message(text);
    const QString version = EngineDisplay::version(text);
    KELVO_FUZZ_CHECK(!version.contains(QLatin1Char('\n')));
    EngineDisplay::appVersion(QVariant(text));
    return 0;
}
