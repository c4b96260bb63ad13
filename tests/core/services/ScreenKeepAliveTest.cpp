#include "core/services/ScreenKeepAlive.h"

#include "platform/DisplaySleep.h"

#include <gtest/gtest.h>

using namespace kelvo;

namespace {

class CountingDisplaySleep : public DisplaySleep
{
public:
    CountingDisplaySleep() { setSharedForTesting(this); }
    ~CountingDisplaySleep() override { setSharedForTesting(nullptr); }
    bool grant = true;
    int requests = 0;
    QList<quint32> released;
    std::optional<quint32> preventSleep(const QString &) override
    {
        ++requests;
        return grant ? std::optional<quint32>(100 + requests) : std::nullopt;
    }
    void allowSleep(quint32 id) override { released << id; }
};

} // namespace

TEST(ScreenKeepAlive, HoldsOneAssertionWhileOn)
{
    CountingDisplaySleep sleep;
    int published = 0;
    QObject::connect(&ScreenKeepAlive::observer(), &ScreenKeepAlive::Observer::changed,
                     [&] { ++published; });
    EXPECT_FALSE(ScreenKeepAlive::isEnabled());
    ScreenKeepAlive::setEnabled(true);
    ScreenKeepAlive::setEnabled(true); // already held: nothing more is asked
    EXPECT_EQ(sleep.requests, 1);
    EXPECT_TRUE(ScreenKeepAlive::isEnabled());
    EXPECT_TRUE(ScreenKeepAlive::observer().enabled());
    ScreenKeepAlive::setEnabled(false);
    ScreenKeepAlive::setEnabled(false);
    EXPECT_EQ(sleep.released, QList<quint32>{101});
    EXPECT_FALSE(ScreenKeepAlive::observer().enabled());
    EXPECT_EQ(published, 2);
}

TEST(ScreenKeepAlive, RefusalLeavesItOff)
{
    CountingDisplaySleep sleep;
    sleep.grant = false;
    ScreenKeepAlive::setEnabled(true);
    EXPECT_EQ(sleep.requests, 1);
    EXPECT_FALSE(ScreenKeepAlive::isEnabled());
    EXPECT_FALSE(ScreenKeepAlive::observer().enabled());
    ScreenKeepAlive::setEnabled(false);
    EXPECT_TRUE(sleep.released.isEmpty());
}
