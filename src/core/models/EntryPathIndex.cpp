/*
 * Maps paths to positions in a listing with an open-addressing hash table. The constructor sizes
 * the table once, the inserts fill it, and lookups walk linearly from hash & m_mask until they
 * meet the path or an empty slot. Nothing is ever removed, so an empty slot proves the path is
 * absent.
 */
#include "core/models/EntryPathIndex.h"

#include <QHash>

#include <bit>

namespace kelvo {

EntryPathIndex::EntryPathIndex(const QList<AnalyzeEntry> &entries) : m_entries(entries)
{
    // At most half full, so probe runs stay short.
    const size_t size = std::bit_ceil(static_cast<size_t>(entries.size()) * 2 + 2);
    // Three entries ask for 3 * 2 + 2 = 8 slots, so the mask is 7; an empty listing still gets 2,
    // which gives every probe an empty slot to stop at.
    m_slots.resize(size);
    m_mask = size - 1;
}

EntryPathIndex::Slot &EntryPathIndex::slotFor(const QString &path, size_t hash)
{
    for (size_t at = hash & m_mask;; at = (at + 1) & m_mask) {
        Slot &slot = m_slots[at];
        if (slot.index < 0 || (slot.hash == hash && m_entries[slot.index].path == path)) {
            return slot;
        }
    }
}

bool EntryPathIndex::insertFirst(qsizetype i)
{
    const QString &path = m_entries[i].path;
    const size_t hash = qHash(path);
    Slot &slot = slotFor(path, hash);
    if (slot.index >= 0) {
        return false;
    }
    slot = {hash, i};
    return true;
}

void EntryPathIndex::insertLast(qsizetype i)
{
    const QString &path = m_entries[i].path;
    const size_t hash = qHash(path);
    // An equal path lands on its existing slot, so only the index really changes there.
    slotFor(path, hash) = {hash, i};
}

qsizetype EntryPathIndex::find(const QString &path) const
{
    const size_t hash = qHash(path);
    for (size_t at = hash & m_mask;; at = (at + 1) & m_mask) {
        const Slot &slot = m_slots[at];
        if (slot.index < 0 || (slot.hash == hash && m_entries[slot.index].path == path)) {
            // An empty slot carries index -1, which doubles as the answer for an unknown path.
            return slot.index;
        }
    }
}

} // namespace kelvo
