#pragma once

#include "platform/SessionLoginItems.h"

#include <QMutex>

namespace kelvo::test {

// A session login-item list kept in memory. While alive it stands in for
// SessionLoginItems::shared(). Every knob is read under the lock, so a scan on a worker sees a
// whole state.
class InMemoryLoginItems final : public SessionLoginItems
{
public:
    InMemoryLoginItems() { SessionLoginItems::setSharedForTesting(this); }
    ~InMemoryLoginItems() override { SessionLoginItems::setSharedForTesting(nullptr); }
    InMemoryLoginItems(const InMemoryLoginItems &) = delete;
    InMemoryLoginItems &operator=(const InMemoryLoginItems &) = delete;

    // Appends an entry for the file (display name: its last component without extension).
    quint32 add(const QString &path);
    // Appends an entry whose target cannot be resolved (deleted, on a missing volume).
    quint32 addUnresolved(const QString &displayName);
    QList<Item> items() const;

    // Knobs: the list cannot be read at all; the next N snapshots succeed and then every one
    // fails (negative: never); inserts and removals report success but change nothing;
    // removals report this status.
    void setAvailable(bool available);
    void failSnapshotsAfter(int successes);
    void setChangesApply(bool apply);
    void setRemoveStatus(int status);

    std::optional<QList<Item>> snapshot() override;
    void insertLast(const QString &path) override;
    int remove(quint32 id) override;

private:
    mutable QMutex m_mutex;
    QList<Item> m_items;
    quint32 m_nextId = 101;
    bool m_available = true;
    int m_snapshotsLeft = -1;
    bool m_changesApply = true;
    int m_removeStatus = 0;
};

} // namespace kelvo::test
