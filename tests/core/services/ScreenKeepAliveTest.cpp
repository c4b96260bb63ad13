/*
 * Tests the switch that keeps the display awake in its three states: off, asking the system, and
 * on. A fake display service counts requests, records released ids and can hold its answer back,
 * so a test can act between the request and the grant. The switch's state is static and outlives a
 * test, so each test ends by turning it off; the next one would otherwise start with an assertion
 * already held.
 */
#include "core/services/ScreenKeepAlive.h"

#include "platform/DisplaySleep.h"

#include <gtest/gtest.h>

using namespace kelvo;

namespace {

// Grants or refuses at once, or holds the answer back until the test gives it.
class CountingDisplaySleep : public DisplaySleep
{
public:
    // Takes the place of the shared service for as long as it lives, so a test creates it before
    // touching the switch.
    CountingDisplaySleep() { setSharedForTesting(this); }
    ~CountingDisplaySleep() override { setSharedForTesting(nullptr); }
    bool grant = true;
    bool hold = false;
    int requests = 0;
    QList<quint32> released;
    QList<Answer> waiting;
    void preventSleep(const QString &, Answer answer) override
    {
        ++requests;
        if (hold) {
            // Keeping the callback without calling it leaves the switch asking until
            // answerWaiting() runs.
            waiting << std::move(answer);
            return;
        }
        // The id comes from the request count, so the first grant gives 101 and the second 102. A
        // released id therefore tells which request it belongs to.
        answer(grant ? std::optional<quint32>(100 + requests) : std::nullopt);
    }
    void allowSleep(quint32 id) override { released << id; }
    void answerWaiting()
    {
        // The list is emptied before the first callback runs, so a request made from inside a
        // callback joins the new list and not the one being walked.
        for (const Answer &answer : std::exchange(waiting, {}))
            answer(grant ? std::optional<quint32>(100 + requests) : std::nullopt);
    }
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
    // Nothing is held any more, so 101 is released just once. The five signals are two for the
    // first call and its grant, then one for each of the three later calls.
    ScreenKeepAlive::setEnabled(false);
    EXPECT_EQ(sleep.released, QList<quint32>{101});
    EXPECT_FALSE(ScreenKeepAlive::observer().enabled());
    // Every call and the system's answer are announced, also when nothing changed.
    EXPECT_EQ(published, 5);
}

TEST(ScreenKeepAlive, RefusalLeavesItOff)
{
    CountingDisplaySleep sleep;
    sleep.grant = false;
    QList<bool> announced;
    QObject::connect(&ScreenKeepAlive::observer(), &ScreenKeepAlive::Observer::changed,
                     [&] { announced << ScreenKeepAlive::observer().enabled(); });
    ScreenKeepAlive::setEnabled(true);
    // The request and the refusal both announce off, so a control set to on goes back.
    EXPECT_EQ(announced, (QList<bool>{false, false}));
    EXPECT_EQ(sleep.requests, 1);
    EXPECT_FALSE(ScreenKeepAlive::isEnabled());
    EXPECT_FALSE(ScreenKeepAlive::observer().enabled());
    ScreenKeepAlive::setEnabled(false);
    EXPECT_TRUE(sleep.released.isEmpty());
}

TEST(ScreenKeepAlive, OnOnlyOnceTheSystemGrantsIt)
{
    CountingDisplaySleep sleep;
    sleep.hold = true;
    ScreenKeepAlive::setEnabled(true);
    EXPECT_FALSE(ScreenKeepAlive::observer().enabled());
    ScreenKeepAlive::setEnabled(true); // still asking: not asked twice
    EXPECT_EQ(sleep.requests, 1);
    sleep.answerWaiting();
    EXPECT_TRUE(ScreenKeepAlive::isEnabled());
    EXPECT_TRUE(ScreenKeepAlive::observer().enabled());
    ScreenKeepAlive::setEnabled(false);
    EXPECT_EQ(sleep.released, QList<quint32>{101});
}

TEST(ScreenKeepAlive, SwitchedOffWhileAskingLetsTheLateGrantGo)
{
    CountingDisplaySleep sleep;
    sleep.hold = true;
    ScreenKeepAlive::setEnabled(true);
    ScreenKeepAlive::setEnabled(false);
    // Switching off did not withdraw the request, so grant 101 still arrives and has to be
    // released at once.
    sleep.answerWaiting();
    EXPECT_EQ(sleep.released, QList<quint32>{101});
    EXPECT_FALSE(ScreenKeepAlive::isEnabled());
    EXPECT_FALSE(ScreenKeepAlive::observer().enabled());
    // On, off and on again before the answer: one request, held once granted.
    ScreenKeepAlive::setEnabled(true);
    ScreenKeepAlive::setEnabled(false);
    // The last call before the answer wins, and the request already under way serves it.
    ScreenKeepAlive::setEnabled(true);
    EXPECT_EQ(sleep.requests, 2);
    sleep.answerWaiting();
    EXPECT_TRUE(ScreenKeepAlive::observer().enabled());
    ScreenKeepAlive::setEnabled(false);
    EXPECT_EQ(sleep.released, (QList<quint32>{101, 102}));
}
