// The Doctor's readers of engine text: the "--version" output (before the first NUL) with its
// Kernel, Install, Shell and SIP lines, and the "history" document's sessions (after it); and
// the byte rules of a kernel value, over the same bytes.
#include "features/doctor/DoctorViewModel.h"
#include "state/AppState.h"

#include "support/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace kelvo;
    const auto [version, history] = fuzz::split(data, size);
    const QString output = QString::fromUtf8(version);

    DoctorViewModel::EngineFacts facts;
    DoctorViewModel::readVersionOutput(output, facts);
    // The version line is the one the app state reads; the extra lines follow it.
    if (const std::optional<QString> first = AppState::versionFromOutput(output)) {
        KELVO_FUZZ_CHECK(facts.version.startsWith(*first));
    } else {
        KELVO_FUZZ_CHECK(facts.version == DoctorViewModel::kMissing);
    }
    KELVO_FUZZ_CHECK(!facts.sip.contains(QLatin1Char('\n')));
    KELVO_FUZZ_CHECK(!facts.sip.startsWith(QLatin1Char(' ')) &&
                     !facts.sip.endsWith(QLatin1Char(' ')));
    KELVO_FUZZ_CHECK(!facts.sip.startsWith(QLatin1Char('\t')) &&
                     !facts.sip.endsWith(QLatin1Char('\t')));

    const QString sessions = DoctorViewModel::sessionCount(QString::fromUtf8(history));
    bool number = false;
    const int count = sessions.toInt(&number);
    KELVO_FUZZ_CHECK(sessions == DoctorViewModel::kMissing || (number && count >= 0));

    const std::optional<QString> text = DoctorViewModel::kernelText(history);
    KELVO_FUZZ_CHECK(text.has_value() == (history.size() > 1));
    KELVO_FUZZ_CHECK(!text || !text->contains(QChar(u'\0')));
    return 0;
}
