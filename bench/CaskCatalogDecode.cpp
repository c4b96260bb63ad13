/*
 * Measures how long and with how much memory a Homebrew-style cask catalogue is decoded. A
 * synthetic JSON array of 8000 casks is built once, then handed to InstalledUpdates::catalog in
 * each iteration. Timing is paused around the memory readings, so the reported time covers the
 * decoding and the release of its result, while the peak is tracked separately as a multiple of
 * the input size.
 */
#include "support/Goal.h"
#include "support/ProcessMemory.h"

#include "core/services/InstalledUpdates.h"

#include <QByteArray>
#include <QFile>
#include <QString>

namespace {

// A made-up catalogue shaped like Homebrew's: every cask carries the keys Kelvo ignores too.
QByteArray catalogue(int casks)
{
    QByteArray json = "[";
    // Reserves 16,000,000 bytes for the 8000 casks up front, which keeps the many appends below
    // from repeatedly moving a buffer of several megabytes.
    json.reserve(casks * 2000);
    for (int i = 0; i < casks; ++i) {
        if (i) {
            json += ',';
        }
        const QByteArray token = "cask-" + QByteArray::number(i);
        // Values derive from the index, so each run decodes the same bytes. Cask 7 gets token
        // cask-7, version "1.2.7,1007" and a checksum of 64 'b' (7 % 6 = 1); indexes 0, 97, 194
        // and so on are the disabled ones.
        json +=
            R"({"token":")" + token + R"(","full_token":")" + token +
            R"(","old_tokens":[],"tap":"homebrew/cask","name":["Example App )" +
            QByteArray::number(i) + R"("],"desc":"An app that does something useful for )" +
            R"(its users every single day","homepage":"https://example.com/)" + token +
            R"(/","url":"https://downloads.example.com/)" + token + R"(/1.2.)" +
            QByteArray::number(i % 50) + R"(/Example.dmg","url_specs":{"verified":")" +
            R"(downloads.example.com/"},"version":"1.2.)" + QByteArray::number(i % 50) + R"(,)" +
            QByteArray::number(1000 + i) +
            R"(","installed":null,"installed_time":null,"bundle_version":null,)"
            R"("bundle_short_version":null,"outdated":false,"sha256":")" +
            QByteArray(64, 'a' + char(i % 6)) +
            R"(","artifacts":[{"app":["Example App.app"]},{"zap":[{"trash":[)"
            R"("~/Library/Application Support/Example","~/Library/Caches/com.example.app",)"
            R"("~/Library/Preferences/com.example.app.plist",)"
            R"("~/Library/Saved Application State/com.example.app.savedState"]}]}],)"
            R"("caveats":null,"depends_on":{"macos":{">=":["12"]}},"conflicts_with":null,)"
            R"("container":null,"auto_updates":true,"deprecated":false,"deprecation_date":null,)"
            R"("deprecation_reason":null,"disabled":)" +
            (i % 97 == 0 ? "true" : "false") +
            R"(,"disable_date":null,"disable_reason":null,"tap_git_head":")" + QByteArray(40, 'f') +
            R"(","languages":["en","de","fr"],"ruby_source_path":"Casks/e/)" + token +
            R"(.rb","ruby_source_checksum":{"sha256":")" + QByteArray(64, '0') +
            R"("},"variations":{"sonoma":{"url":"https://downloads.example.com/)" + token +
            R"(/sonoma/Example.dmg","sha256":")" + QByteArray(64, 'b') +
            R"("},"ventura":{"url":"https://downloads.example.com/)" + token +
            R"(/ventura/Example.dmg","sha256":")" + QByteArray(64, 'c') +
            R"("}},"analytics":{"install":{"30d":{")" + token + R"(":123},"90d":{")" + token +
            R"(":456},"365d":{")" + token + R"(":789}}},"generated_date":"2025-01-01"})";
    }
    json += "]";
    return json;
}

void CaskCatalogDecode(benchmark::State &state)
{
    const QByteArray body = catalogue(8000);
    double worst = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // The peak is cleared before the baseline is read, and again in each iteration, so that
        // one decode's high-water mark does not carry over into the next. The body is already
        // resident here and therefore stays out of the growth.
        kelvo::bench::clearPeak();
        const qint64 before = kelvo::bench::statusBytes("VmRSS");
        state.ResumeTiming();
        {
            const auto byToken = kelvo::InstalledUpdates::catalog(body);
            benchmark::DoNotOptimize(byToken.size());
            state.PauseTiming();
            // VmHWM is read while byToken is still alive. A rise of 30 MB over a 15 MB body would
            // give 2.0; the largest ratio of the iterations is kept, not the average.
            worst = std::max(worst, double(kelvo::bench::statusBytes("VmHWM") - before) /
                                        double(body.size()));
            // Timing resumes before the scope closes, so destroying byToken counts towards the
            // measured time.
            state.ResumeTiming();
        }
    }
    state.counters["body_MB"] = double(body.size()) / 1e6;
    state.counters["peak_x_body"] = worst;
    kelvo::bench::goal(state, "≤ 300 ms, peak_x_body < 4");
}

} // namespace

// A fixed count keeps the library from choosing its own, so the worst ratio is taken over five
// decodes.
BENCHMARK(CaskCatalogDecode)->Unit(benchmark::kMillisecond)->Iterations(5);
