#include "platform/SessionLoginItems.h"

#include <cerrno>

namespace kelvo {
namespace {

// No session login-item list on this desktop (its autostart folder is another thing: it holds
// programs, not apps the user chose to reopen), so the list is never available.
class UnavailableLoginItems final : public SessionLoginItems
{
public:
    std::optional<QList<Item>> snapshot() override { return std::nullopt; }
    void insertLast(const QString &) override {}
    int remove(quint32) override { return ENOSYS; }
};

SessionLoginItems *&replacement()
{
    static SessionLoginItems *items = nullptr;
    return items;
}

} // namespace

SessionLoginItems &SessionLoginItems::shared()
{
    static UnavailableLoginItems unavailable;
    SessionLoginItems *items = replacement();
    return items ? *items : unavailable;
}

void SessionLoginItems::setSharedForTesting(SessionLoginItems *items)
{
    replacement() = items;
}

} // namespace kelvo
