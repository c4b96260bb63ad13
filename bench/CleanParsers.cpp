#include "support/Goal.h"
#include "support/ProcessMemory.h"

#include "core/models/CleanParsers.h"

#include <QString>

#include <malloc.h>

namespace {

// A dry run as the engine prints it, colour codes included: sections, item lines of every
// release's forms, skipped and informative lines, the scan line it takes back, summaries.
QString dryRunText(int lines)
{
    static const char *const kSections[] = {"System essentials", "Browsers", "Developer tools",
                                            "App leftovers", "Claude leftovers"};
    QString text;
    text.reserve(qsizetype(lines) * 64);
    text += QStringLiteral("\x1b[1;36mClean Your Mac\x1b[0m\n\x1b[2mDry run: nothing will be "
                           "removed\x1b[0m\n");
    for (int i = 0; i < lines; ++i) {
        const int n = i % 20;
        if (n == 0) {
            text += QStringLiteral("\n\x1b[1;34m➤\x1b[0m %1 %2\n")
                        .arg(QLatin1String(kSections[(i / 20) % 5]))
                        .arg(i / 100);
            continue;
        }
        switch (n % 10) {
        case 0:
            text += QStringLiteral("  \x1b[32m→\x1b[0m User app cache %1 · 5 items, %2.1MB dry\n")
                        .arg(i)
                        .arg(i % 900);
            break;
        case 1:
            text += QStringLiteral("  \x1b[2m○ Trash · skipped (nothing there)\x1b[0m\n");
            break;
        case 2:
            text += QStringLiteral("  • Chrome cache %1 · 1.2 GB\n").arg(i);
            break;
        case 3:
            text += QStringLiteral("  ⠋ Scanning caches…\n\x1b[1A\x1b[2K");
            break;
        case 4:
            text +=
                QStringLiteral("  \x1b[32m→\x1b[0m Xcode DerivedData %1 \x1b[33m12.5GB\x1b[0m\n")
                    .arg(i);
            break;
        case 5:
            text += QStringLiteral("  → Old builds %1\n").arg(i % 50);
            break;
        case 6:
            text += QStringLiteral("  → Would clean %1 items, about 2.9MB\n").arg(i % 30);
            break;
        case 7:
            text += QStringLiteral("  • Mail attachments %1 10 items (5.1MB dry)\n").arg(i);
            break;
        case 8:
            text += QStringLiteral("  → Claude cache %1 · would skip (whitelist)\n").arg(i);
            break;
        default:
            text += QStringLiteral("  • Xcode runtime volumes · scanning 12 entries\n");
            break;
        }
    }
    text +=
        QStringLiteral("\n====================================================================\n"
                       "Dry run complete - no changes made\n");
    return text;
}

// The engine's clean-list file: sections, folders with their listed contents (which the
// folder covers), every anchor the titles are made from.
QString cleanListText(int entries)
{
    static const char *const kRoots[] = {"Library/Caches", "Library/Logs",
                                         "Library/Application Support", "Projects"};
    QString text = QStringLiteral("# Mole Cleanup Preview\n# Generated: 2026-01-01T00:00:00\n");
    text.reserve(qsizetype(entries) * 80);
    for (int i = 0; i < entries; ++i) {
        // A machine's list: a dozen sections, a few hundred applications.
        if (i % 10000 == 0) {
            text += QStringLiteral("\n=== Section %1 ===\n").arg(i / 10000);
        }
        const int app = i % 199;
        const char *root = kRoots[i % 4];
        if (i % 4 == 3) {
            text +=
                QStringLiteral("/Users/kelvo/Projects/app%1/web/.next/cache%2  # %3.5MB, 3 items\n")
                    .arg(app)
                    .arg(i)
                    .arg(i % 700);
        } else if (i % 10 == 1) {
            // Covered by its folder, listed below it.
            text += QStringLiteral("/Users/kelvo/%1/com.vendor.app%2  # 1.2GB, 40 items\n"
                                   "/Users/kelvo/%1/com.vendor.app%2/blob%3  # 4KB, 1 item\n")
                        .arg(QLatin1String(root))
                        .arg(app)
                        .arg(i);
            ++i;
        } else {
            // Application folders keep their caches in a few folders of the same names.
            static const char *const kCaches[] = {"Cache", "Code Cache", "GPUCache",
                                                  "Service Worker"};
            text += QStringLiteral("/Users/kelvo/%1/com.vendor.app%2/%3/data%4  # %5 KB, 2 items\n")
                        .arg(QLatin1String(root))
                        .arg(app)
                        .arg(QLatin1String(kCaches[i % 4]))
                        .arg(i)
                        .arg(i % 999);
        }
    }
    text += QStringLiteral("\n# Summary\n# Items: %1\n# Total: 1 TB\n").arg(entries);
    return text;
}

// Peak resident growth of one parse against the input's UTF-8 size (the engine's bytes).
template <typename Parse> void reportPeak(benchmark::State &state, const QString &text, Parse parse)
{
    // Freed memory goes back to the system first, so the parse's own pages show in the peak.
    malloc_trim(0);
    kelvo::bench::clearPeak();
    const qint64 before = kelvo::bench::statusBytes("VmRSS");
    benchmark::DoNotOptimize(parse());
    const qint64 peak = kelvo::bench::statusBytes("VmHWM") - before;
    state.counters["peak÷input"] = double(peak) / double(text.toUtf8().size());
}

void DryRunParse(benchmark::State &state)
{
    const QString text = dryRunText(static_cast<int>(state.range(0)));
    // As the Sweep screen does: the engine's text is handed over, not kept beside the plan.
    QString handed(text.constData(), text.size());
    reportPeak(state, text,
               [&handed] { return kelvo::CleanParsers::parseDryRun(std::move(handed)); });
    for (auto _ : state)
        benchmark::DoNotOptimize(kelvo::CleanParsers::parseDryRun(text));
    kelvo::bench::goal(state, "≤ 100 ms, peak ≤ 3× input");
}

void CleanListRead(benchmark::State &state)
{
    const QString text = cleanListText(static_cast<int>(state.range(0)));
    reportPeak(state, text, [&text] { return kelvo::CleanParsers::manifest(text, QString()); });
    for (auto _ : state)
        benchmark::DoNotOptimize(kelvo::CleanParsers::manifest(text, QString()));
    kelvo::bench::goal(state, "≤ 100 ms, peak ≤ 3× input");
}

} // namespace

BENCHMARK(DryRunParse)->Arg(200000)->Unit(benchmark::kMillisecond);
BENCHMARK(CleanListRead)->Arg(100000)->Unit(benchmark::kMillisecond);
