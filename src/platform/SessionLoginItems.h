#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace kelvo {

// The system's list of apps opened when the user logs in. Tests put a fake in place of the
// shared one. This desktop keeps no such list: its form reports no snapshot, so nothing is
// listed and every change is refused by the callers.
class SessionLoginItems
{
public:
    struct Item
    {
        quint32 id = 0;      // the list's own number for the entry
        QString displayName; // as the system shows it
        // The entry's target, when it resolves to a file without asking the user or mounting
        // a volume.
        std::optional<QString> resolvedPath;

        bool operator==(const Item &) const = default;
    };

    virtual ~SessionLoginItems() = default;

    // The entries in list order; nothing when the list cannot be opened or read.
    virtual std::optional<QList<Item>> snapshot() = 0;
    // Puts the file at the end of the list. Whether it worked is read from the next snapshot.
    virtual void insertLast(const QString &path) = 0;
    // Takes the entry out of the list: 0 on success, else the system's status.
    virtual int remove(quint32 id) = 0;

    static SessionLoginItems &shared();
    // Replaces the shared list until called again with nullptr (tests only).
    static void setSharedForTesting(SessionLoginItems *items);
};

} // namespace kelvo
