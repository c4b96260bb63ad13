/*
 * Checks how an item is shown to the user: a file manager on the bus is asked to select it, and
 * failing that its enclosing folder is opened. A fake workspace records the folders opened, and a
 * fake file manager records the items it was asked to show. Comparing the two tells which way was
 * taken. The future's result says whether either way worked.
 */
#include "platform/FileReveal.h"

#include "support/AsyncWait.h"
#include "support/FakeWorkspace.h"
#include "support/PrivateBus.h"
#include "support/TestEnvironment.h"

#include <QDBusConnection>
#include <QFile>
#include <QObject>

#include <gtest/gtest.h>

using namespace kelvo;
using namespace kelvo::test;

namespace {

// Stands in for the desktop file manager on a private bus.
class FakeFileManager : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public:
    // One entry for each call, holding the list of URIs that came with it.
    QList<QStringList> shown;

public slots:
    void ShowItems(const QStringList &uris, const QString &startupId)
    {
        Q_UNUSED(startupId);
        shown << uris;
    }
};

bool revealed(QFuture<bool> future)
{
    // The wait comes first because result() would block this thread, and the fake file manager
    // needs this thread's event loop to answer.
    EXPECT_TRUE(waitForFuture(future));
    return future.isFinished() && future.result();
}

// The space and the "#" must be percent-encoded in a file URI; a bare "#" would start a fragment
// and cut the name short.
const QString kItem = QStringLiteral("/home/someone/Downloads/My Installer #2.dmg");
const QUrl kFolder = QUrl::fromLocalFile(QStringLiteral("/home/someone/Downloads"));

TEST(FileRevealTest, WithoutASessionBusOpensTheEnclosingFolder)
{
    FakeWorkspace workspace;
    // Nothing listens at this address, so the connection is never made and the reveal has to do
    // without a bus.
    const QDBusConnection none = QDBusConnection::connectToBus(
        QStringLiteral("unix:path=/nonexistent/bus"), QStringLiteral("kelvo-test-nobus"));
    EXPECT_TRUE(revealed(FileReveal::reveal(kItem, none)));
    EXPECT_EQ(workspace.opened, QList<QUrl>{kFolder});

    // With the folder refused as well, no way is left and the reveal must report false.
    workspace.fail << kFolder.toString();
    EXPECT_FALSE(revealed(FileReveal::reveal(kItem, none)));
}

TEST(FileRevealTest, AsksTheFileManagerToSelectTheItemWhereTheBusHasOne)
{
    if (!QFile::exists(QStringLiteral("/usr/bin/dbus-daemon"))) {
        GTEST_SKIP() << "dbus-daemon is not installed";
    }
    PrivateBus bus;
    ASSERT_TRUE(bus.running());
    QDBusConnection owner = bus.connect(QStringLiteral("kelvo-test-owner"));
    FakeFileManager manager;
    ASSERT_TRUE(owner.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &manager,
                                     QDBusConnection::ExportAllSlots));
    // The object is registered before the name, so whoever finds the name on the bus also finds
    // the object behind it.
    ASSERT_TRUE(owner.registerService(QStringLiteral("org.freedesktop.FileManager1")));
    FakeWorkspace workspace;

    EXPECT_TRUE(
        revealed(FileReveal::reveal(kItem, bus.connect(QStringLiteral("kelvo-test-client")))));
    // The space has become %20 and the "#" %23, and the item arrives in a single call.
    EXPECT_EQ(manager.shown, QList<QStringList>{{QStringLiteral(
                                 "file:///home/someone/Downloads/My%20Installer%20%232.dmg")}});
    // The file manager took the item, so the folder must not be opened on top of that.
    EXPECT_TRUE(workspace.opened.isEmpty());
}

TEST(FileRevealTest, FallsBackToTheFolderWhenNoFileManagerAnswers)
{
    if (!QFile::exists(QStringLiteral("/usr/bin/dbus-daemon"))) {
        GTEST_SKIP() << "dbus-daemon is not installed";
    }
    // One bus with no file manager at all, one that knows a file manager it cannot start.
    for (const QStringList &activatable :
         {QStringList{}, QStringList{QStringLiteral("org.freedesktop.FileManager1")}}) {
        // A name listed as activatable makes the bus try to start its owner, so the second round
        // fails in another way than an unknown name does.
        PrivateBus bus(activatable);
        ASSERT_TRUE(bus.running());
        FakeWorkspace workspace;
        EXPECT_TRUE(
            revealed(FileReveal::reveal(kItem, bus.connect(QStringLiteral("kelvo-test-client")))));
        EXPECT_EQ(workspace.opened, QList<QUrl>{kFolder}) << activatable.join(',').toStdString();
    }
}

} // namespace

#include "FileRevealTest.moc"
