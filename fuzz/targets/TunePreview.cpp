// The Tune screen's reading of the maintenance dry run: the tasks, and the "⚙" system line and
// "Would apply" summary picked from the log, each one whole trimmed line or nothing.
#include "core/cli/EngineDisplay.h"
#include "core/models/CleanParsers.h"
#include "core/models/TextLines.h"
#include "features/tune/TuneViewModel.h"

#include "support/FuzzInput.h"

namespace {

bool isLine(const QString &text)
{
    for (const char32_t c : text.toUcs4()) {
        if (kelvo::TextLines::isLineBreak(c)) {
            return false;
        }
    }
    return kelvo::TextLines::trimmed(text) == text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace kelvo;
    const QString output = fuzz::text(data, size);
    const QList<OptimizeTask> tasks = CleanParsers::parseOptimizeDryRun(output);
    TuneViewModel::counts(tasks);
    TuneViewModel::reviewKeys(tasks);

    const TuneViewModel::PreviewLines lines =
        TuneViewModel::previewLines(EngineDisplay::stripEscapeCodes(output));
    KELVO_FUZZ_CHECK(lines.system.isEmpty() || TextLines::startsWith(lines.system, U'\u2699'));
    KELVO_FUZZ_CHECK(lines.summary.isEmpty() ||
                     lines.summary.startsWith(QStringLiteral("Would apply")));
    KELVO_FUZZ_CHECK(isLine(lines.system) && isLine(lines.summary));
    return 0;
}
