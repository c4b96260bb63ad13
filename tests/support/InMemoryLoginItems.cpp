/*
 * Keeps a session's login items in a list behind one mutex, so a test can change and inspect it
 * while other threads use it. The add calls edit the list directly; insertLast() and remove() obey
 * the switches that imitate a system which fails or ignores changes.
 */
#include "support/InMemoryLoginItems.h"

namespace kelvo::test {
namespace {

// "/Applications/Foo.app" gives "Foo". A dot in first place is kept, so ".hidden" stays whole.
QString nameOf(const QString &path)
{
    QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? name.left(dot) : name;
}

} // namespace

quint32 InMemoryLoginItems::add(const QString &path)
{
    QMutexLocker lock(&m_mutex);
    m_items << Item{m_nextId, nameOf(path), path};
    return m_nextId++;
}

quint32 InMemoryLoginItems::addUnresolved(const QString &displayName)
{
    QMutexLocker lock(&m_mutex);
    m_items << Item{m_nextId, displayName, std::nullopt};
    return m_nextId++;
}

QList<SessionLoginItems::Item> InMemoryLoginItems::items() const
{
    QMutexLocker lock(&m_mutex);
    return m_items;
}

void InMemoryLoginItems::setAvailable(bool available)
{
    QMutexLocker lock(&m_mutex);
    m_available = available;
}

void InMemoryLoginItems::failSnapshotsAfter(int successes)
{
    QMutexLocker lock(&m_mutex);
    m_snapshotsLeft = successes;
}

void InMemoryLoginItems::setChangesApply(bool apply)
{
    QMutexLocker lock(&m_mutex);
    m_changesApply = apply;
}

void InMemoryLoginItems::setRemoveStatus(int status)
{
    QMutexLocker lock(&m_mutex);
    m_removeStatus = status;
}

std::optional<QList<SessionLoginItems::Item>> InMemoryLoginItems::snapshot()
{
    QMutexLocker lock(&m_mutex);
    // The counter stops at 0: set to 2, two snapshots succeed and later ones return nothing. A
    // negative count means no limit.
    if (!m_available || m_snapshotsLeft == 0) {
        return std::nullopt;
    }
    if (m_snapshotsLeft > 0) {
        --m_snapshotsLeft;
    }
    return m_items;
}

void InMemoryLoginItems::insertLast(const QString &path)
{
    QMutexLocker lock(&m_mutex);
    if (m_changesApply) {
        m_items << Item{m_nextId++, nameOf(path), path};
    }
}

// A set status wins and leaves the list alone. Otherwise the result is 0 even when changes are
// switched off or no item has the id, so callers must take a new snapshot to see the effect.
int InMemoryLoginItems::remove(quint32 id)
{
    QMutexLocker lock(&m_mutex);
    if (m_removeStatus != 0) {
        return m_removeStatus;
    }
    if (m_changesApply) {
        m_items.removeIf([id](const Item &item) { return item.id == id; });
    }
    return 0;
}

} // namespace kelvo::test
