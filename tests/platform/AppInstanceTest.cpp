/*
 * Checks that one instance per socket name becomes the primary one and that a later start only
 * asks it to reopen. Each test uses a socket path in a fresh temporary folder, so neither another
 * test nor a running program can hold the name.
 */
#include "platform/AppInstance.h"

#include "support/AsyncWait.h"
#include "support/TestEnvironment.h"

#include <QLocalSocket>

#include <gtest/gtest.h>

namespace kelvo {
namespace {

QString socketName()
{
    return test::makeTempDir() + QStringLiteral("/instance");
}

TEST(AppInstance, TheSecondStartTellsTheFirstToReopenAndEnds)
{
    const QString name = socketName();
    AppInstance first(name);
    ASSERT_TRUE(first.claim());
    EXPECT_TRUE(first.isPrimary());
    int reopens = 0;
    QObject::connect(&first, &AppInstance::reopenRequested, [&] { ++reopens; });

    AppInstance second(name);
    EXPECT_FALSE(second.claim());
    EXPECT_FALSE(second.isPrimary());
    // The request reaches the first instance through the event loop, so it has to be waited for.
    EXPECT_TRUE(test::waitUntil([&] { return reopens == 1; }));
}

TEST(AppInstance, AnythingButTheReopenWordIsIgnored)
{
    const QString name = socketName();
    AppInstance first(name);
    ASSERT_TRUE(first.claim());
    int reopens = 0;
    QObject::connect(&first, &AppInstance::reopenRequested, [&] { ++reopens; });

    QLocalSocket socket;
    socket.connectToServer(name);
    ASSERT_TRUE(socket.waitForConnected(2000));
    socket.write("quit\n");
    socket.waitForBytesWritten(2000);
    // The condition never holds, so this just gives the first instance 200 ms to read the line and
    // wrongly react to it.
    test::waitUntil([] { return false; }, 200);
    EXPECT_EQ(reopens, 0);
}

TEST(AppInstance, ASocketLeftBehindIsTakenOver)
{
    const QString name = socketName();
    test::writeFile(name, QByteArray()); // not a live socket: nobody answers
    AppInstance instance(name);
    EXPECT_TRUE(instance.claim());
    EXPECT_TRUE(instance.isPrimary());
}

} // namespace
} // namespace kelvo
