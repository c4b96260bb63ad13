/*
 * Checks that the timer fires once per start, that stopping it cancels the wait and that a new
 * start replaces the old one. Timeouts arrive through the event loop, so the tests keep it running
 * while they wait.
 */
#include "platform/ContinuousTimer.h"

#include "support/AsyncWait.h"

#include <gtest/gtest.h>

using namespace kelvo;
using namespace std::chrono_literals;

namespace {

TEST(ContinuousTimer, FiresOnceAfterItsInterval)
{
    ContinuousTimer timer;
    int fired = 0;
    QObject::connect(&timer, &ContinuousTimer::timeout, [&] { ++fired; });
    timer.start(30ms);
    EXPECT_TRUE(timer.isActive());
    ASSERT_TRUE(test::waitUntil([&] { return fired == 1; }));
    EXPECT_FALSE(timer.isActive());
    for (int i = 0; i < 10; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    EXPECT_EQ(fired, 1); // one shot

    timer.start(0ms); // the shortest wait still fires
    ASSERT_TRUE(test::waitUntil([&] { return fired == 2; }));
}

TEST(ContinuousTimer, StoppedOrRestartedItFiresOnlyForTheLastStart)
{
    ContinuousTimer timer;
    int fired = 0;
    QObject::connect(&timer, &ContinuousTimer::timeout, [&] { ++fired; });
    timer.start(20ms);
    timer.stop();
    EXPECT_FALSE(timer.isActive());
    ContinuousTimer witness;
    bool witnessed = false;
    QObject::connect(&witness, &ContinuousTimer::timeout, [&] { witnessed = true; });
    // Waits ten times as long as the stopped timer's 20 ms, so a timeout that had survived the
    // stop would have been counted by then.
    witness.start(200ms);
    ASSERT_TRUE(test::waitUntil([&] { return witnessed; }));
    EXPECT_EQ(fired, 0);

    timer.start(10h);
    // Were the 10 hour wait still in force, the count would not reach 1 before the wait below
    // gives up.
    timer.start(20ms);
    ASSERT_TRUE(test::waitUntil([&] { return fired == 1; }));
}

} // namespace
