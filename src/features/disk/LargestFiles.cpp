/*
 * Builds a short list of the largest files by keeping a small sorted list instead of sorting
 * everything found. find() goes through the listing and passes its files, and those met while
 * walking its folders, to collect(), which inserts each at its place and cuts the list back to the
 * limit. The list is local to one call and a stop drops it whole, so a caller gets either a
 * finished result or nothing.
 */
#include "features/disk/LargestFiles.h"

#include "platform/FileWalk.h"

#include <QStringList>

#include <algorithm>

namespace kelvo {
namespace {

bool accepts(const QList<AnalyzeEntry> &collection, qint64 size)
{
    // last() is reached only when the list is full, so never on an empty one. A full list ending
    // in 900 refuses another 900.
    return collection.size() < LargestFiles::kLimit || collection.last().size < size;
}

} // namespace

void LargestFiles::collect(const AnalyzeEntry &candidate, QList<AnalyzeEntry> &collection)
{
    if (!accepts(collection, candidate.size)) {
        return;
    }
    for (const AnalyzeEntry &entry : std::as_const(collection)) {
        if (entry.path == candidate.path) {
            return;
        }
    }
    // After every entry at least as large: the place a stable sort would give it.
    const auto place =
        std::upper_bound(collection.begin(), collection.end(), candidate.size,
                         [](qint64 size, const AnalyzeEntry &entry) { return size > entry.size; });
    collection.insert(place, candidate);
    if (collection.size() > kLimit) {
        collection.removeLast();
    }
}

std::optional<QList<AnalyzeEntry>> LargestFiles::find(const QList<AnalyzeEntry> &starting,
                                                      const std::function<bool()> &stop)
{
    QList<AnalyzeEntry> collection;
    QStringList walked;
    for (const AnalyzeEntry &entry : starting) {
        if (stop()) {
            return std::nullopt;
        }
        if (entry.is_dir != true) {
            collect(entry, collection);
            continue;
        }
        // The slash matters: /a/b covers /a/b/c but not /a/bc.
        const bool inside = std::any_of(walked.cbegin(), walked.cend(), [&](const QString &folder) {
            return entry.path.startsWith(folder + QLatin1Char('/'));
        });
        if (inside) {
            continue;
        }
        walked.append(entry.path);
        const FileWalk::Outcome outcome =
            FileWalk::regularFiles(entry.path, stop, [&](const FileWalk::File &file) {
                // Spares building an entry that collect() would drop.
                if (!accepts(collection, file.size())) {
                    return;
                }
                AnalyzeEntry found;
                found.path = file.path();
                found.name = found.path.mid(found.path.lastIndexOf(QLatin1Char('/')) + 1);
                found.size = file.size();
                found.is_dir = false;
                collect(found, collection);
            });
        if (outcome == FileWalk::Outcome::Stopped) {
            return std::nullopt;
        }
    }
    return collection;
}

} // namespace kelvo
