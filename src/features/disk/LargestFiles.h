#pragma once

#include "core/models/AnalyzeEntry.h"

#include <QList>

#include <functional>
#include <optional>

namespace kelvo {

// The largest files under a listing: the listing's files as the engine sized them, and every
// regular file in its folders as the file system sizes it (see FileWalk for what is walked).
namespace LargestFiles {

inline constexpr qsizetype kLimit = 50;

// Keeps the collection at the kLimit largest entries, largest first, paths unique. A
// candidate no larger than the last of a full collection is dropped; one of equal size to
// entries already there goes after them.
void collect(const AnalyzeEntry &candidate, QList<AnalyzeEntry> &collection);

// Goes through the starting list in its order: a file is collected as it is, a folder not
// inside one already walked is walked. `stop` is asked before each starting entry and each
// entry of a walk; nothing when it answered true.
std::optional<QList<AnalyzeEntry>> find(const QList<AnalyzeEntry> &starting,
                                        const std::function<bool()> &stop);

} // namespace LargestFiles
} // namespace kelvo
