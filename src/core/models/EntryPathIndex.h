#pragma once

#include "core/models/AnalyzeEntry.h"

#include <QList>
#include <QString>

#include <vector>

namespace kelvo {

// A listing's entries by path, for lookups in bulk over large listings: each slot keeps its
// path's hash, so most probes compare a number rather than a text. The listing must outlive
// the index and stay unchanged.
class EntryPathIndex
{
public:
    // Room for every entry of `entries`; none is in the index yet.
    explicit EntryPathIndex(const QList<AnalyzeEntry> &entries);

    // Adds entries[i] when no entry of its path is in the index yet, and says whether it did.
    bool insertFirst(qsizetype i);
    // Adds entries[i]; an entry of the same path already in the index gives way to it.
    void insertLast(qsizetype i);
    // The index of the entry of that path, or -1.
    qsizetype find(const QString &path) const;

private:
    struct Slot
    {
        size_t hash = 0;
        qsizetype index = -1;
    };
    // The slot of the path, or the empty one where it would go.
    Slot &slotFor(const QString &path, size_t hash);

    const QList<AnalyzeEntry> &m_entries;
    std::vector<Slot> m_slots;
    size_t m_mask = 0;
};

} // namespace kelvo
