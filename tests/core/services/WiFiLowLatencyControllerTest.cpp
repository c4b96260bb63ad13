/*
 * Checks a controller that keeps Wi-Fi awake by running ping against the local router, using a
 * fake kernel tree for the routes and a shell script in place of ping. Router addresses and route
 * selection are tested first as plain functions. The fixture then runs the whole path: toggle()
 * reads the route, asks for confirmation, starts the process and watches it until it ends, the
 * route changes or it is stopped. Alerts and questions are recorded as "title|message" text, so a
 * test can also show that nothing was said.
 */
#include "core/services/WiFiLowLatencyController.h"

#include "platform/SystemTools.h"

#include "support/AsyncWait.h"
#include "support/FakeKernelTree.h"
#include "support/TestEnvironment.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace kelvo {
namespace {

using Route = WiFiLowLatencyController::Route;

const char *kRouteHeader =
    "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";

// A default route (destination and mask 0, flags up and gateway) through `iface`.
QByteArray defaultRoute(const char *iface, const char *gateway, int metric = 100)
{
    // The gateway is hexadecimal with its bytes reversed, as the kernel prints it on little-endian
    // machines: 0101A8C0 reads from the end as C0.A8.01.01, which is 192.168.1.1.
    return QByteArray(iface) + "\t00000000\t" + gateway + "\t0003\t0\t0\t" +
           QByteArray::number(metric) + "\t00000000\t0\t0\t0\n";
}

// Accepts four plain decimal parts inside 10/8, 172.16/12 or 192.168/16 and returns the text
// unchanged. The neighbours 172.15, 172.32 and 192.169 fix the edges of those ranges.
TEST(WiFiLowLatency, OnlyStrictPrivateRoutersQualify)
{
    struct Case
    {
        const char *text;
        const char *router; // nothing: refused
    };
    const Case cases[] = {
        {"172.16.0.1", "172.16.0.1"},
        {"172.31.255.254", "172.31.255.254"},
        {"172.15.0.1", nullptr},
        {"172.32.0.1", nullptr},
        {"10.0.0.1", "10.0.0.1"},
        {"192.168.1.1", "192.168.1.1"},
        {"100.64.0.1", nullptr},
        {"8.8.8.8", nullptr},
        {"192.169.0.1", nullptr},
        // Short forms the old text test let through: 172.16 is 172.0.0.16, a public address.
        {"172.16", nullptr},
        {"10.1", nullptr},
        {"0x0a000001", nullptr},
        {"10.0.0.1 ", nullptr},
        {" 10.0.0.1", nullptr},
        {"010.0.0.1", nullptr},
        {"10.0.0.256", nullptr},
        {"10.0.0.1.5", nullptr},
        {"", nullptr},
        {"١٠.0.0.1", nullptr}, // Arabic-Indic digits
    };
    for (const Case &c : cases) {
        const auto router = WiFiLowLatencyController::privateRouter(QString::fromUtf8(c.text));
        if (c.router)
            EXPECT_EQ(router, QString::fromLatin1(c.router)) << c.text;
        else
            EXPECT_FALSE(router) << c.text;
    }
    // A NUL would end the C library's text early.
    EXPECT_FALSE(WiFiLowLatencyController::privateRouter(QStringLiteral("10.0.0.1") + QChar(0) +
                                                         QStringLiteral("x")));
}

// Three conditions must hold together: the interface is wireless, it carries the default route
// with the lowest metric, and its gateway is a private address.
TEST(WiFiLowLatency, RouteNeedsWiFiAsThePrimaryIPv4RouteToAPrivateRouter)
{
    struct Case
    {
        const char *name;
        bool wireless;
        QByteArray routes;
        std::optional<Route> route;
    };
    const Case cases[] = {
        {"no wireless interface", false, defaultRoute("wlan0", "0101A8C0"), std::nullopt},
        {"Wi-Fi not primary", true,
         defaultRoute("eth0", "0100000A", 50) + defaultRoute("wlan0", "0101A8C0", 600),
         std::nullopt},
        {"no default route", true, QByteArray(), std::nullopt},
        {"gateway 0", true, defaultRoute("wlan0", "00000000"), std::nullopt},
        {"public router", true, defaultRoute("wlan0", "08080808"), std::nullopt},
        {"carrier-grade NAT", true, defaultRoute("wlan0", "01004064"), std::nullopt},
        {"private router", true, defaultRoute("wlan0", "0101A8C0"),
         Route{QStringLiteral("wlan0"), QStringLiteral("192.168.1.1")}},
        {"Wi-Fi primary by metric", true,
         defaultRoute("eth0", "0100000A", 600) + defaultRoute("wlan0", "011010AC", 50),
         Route{QStringLiteral("wlan0"), QStringLiteral("172.16.16.1")}},
    };
    for (const Case &c : cases) {
        test::FakeKernelTree tree;
        tree.sysFolder(QStringLiteral("class/net/eth0"));
        // The `wireless` folder is what marks an interface as Wi-Fi. In the first case wlan0 has a
        // suitable route but no such folder, so its name alone does not qualify it.
        if (c.wireless)
            tree.sysFolder(QStringLiteral("class/net/wlan0/wireless"));
        tree.proc(QStringLiteral("net/route"), kRouteHeader + c.routes);
        EXPECT_EQ(WiFiLowLatencyController::route(), c.route) << c.name;
    }
}

// Wi-Fi on wlan0 to 192.168.1.1, and a ping stand-in that logs its arguments.
struct Pinger : ::testing::Test
{
    test::FakeKernelTree tree;
    QString folder = test::makeTempDir(QStringLiteral("ping"));
    QString log = folder + QStringLiteral("/args");
    WiFiLowLatencyController controller;
    QStringList alerts;
    QStringList questions;
    // The answer given to the confirmation; false plays the user choosing Cancel.
    bool start = true;
    // Runs while the question is open, which lets a test change the route between the check before
    // asking and the one after.
    std::function<void()> whileAsking;

    Pinger()
    {
        tree.sysFolder(QStringLiteral("class/net/wlan0/wireless"));
        routeThrough("0101A8C0");
        // `exec`, so the pid is the sleeper itself and a signal ends it.
        fakePing(QStringLiteral("printf '%s\\n' \"$@\" > '") + log +
                 QStringLiteral("'\nexec sleep 600\n"));
        controller.setAlert([this](const QString &title, const QString &message) {
            alerts << title + QLatin1Char('|') + message;
        });
        controller.setConfirm([this](const QString &title, const QString &message) {
            questions << title + QLatin1Char('|') + message;
            if (whileAsking)
                whileAsking();
            return start;
        });
    }
    ~Pinger() override
    {
        // Stopped here because the controller's callbacks write to members of this fixture, and so
        // that no sleeping script outlives the test.
        controller.stop();
        SystemTools::table().clearOverrides();
    }

    void routeThrough(const char *gateway, const char *iface = "wlan0")
    {
        // Writes the whole table anew with a single route, so an earlier default route does not
        // remain beside it.
        tree.proc(QStringLiteral("net/route"), kRouteHeader + defaultRoute(iface, gateway));
    }
    void fakePing(const QString &body)
    {
        const QString path = test::writeScript(folder + QStringLiteral("/ping"), body);
        SystemTools::table().setOverride(QStringLiteral("/sbin/ping"), path);
    }
    // The process starts asynchronously, so active() is waited for and not read straight after
    // toggle().
    bool started()
    {
        return test::waitUntil([&] { return controller.active(); }, 5000);
    }
    qint64 pid() const { return controller.worker() ? controller.worker()->processId() : 0; }
    QStringList arguments() const
    {
        QFile file(log);
        // The script creates the file only once it runs. An empty list before then lets a test
        // poll for the arguments.
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
};

// Thirty minutes at one ping a second gives the count of 1800, and the same number of seconds is
// set as the deadline, so ping ends by itself even when replies are lost.
TEST_F(Pinger, StartRunsPingWithTheExactArgumentsUntilChosenAgain)
{
    QSignalSpy changes(&controller, &WiFiLowLatencyController::changed);
    controller.toggle();
    ASSERT_EQ(questions.size(), 1);
    EXPECT_EQ(questions.first(),
              QStringLiteral("WiFi Low Latency|For 30 minutes Kelvo will ping your local router "
                             "once a second to help keep Wi-Fi awake. This can increase battery "
                             "use. Latency improvement depends on your router. Choose this option "
                             "again to stop."));
    ASSERT_TRUE(started());
    // The file can be seen half written, so all seven lines are awaited before they are compared.
    ASSERT_TRUE(test::waitUntil([&] { return arguments().size() == 7; }));
    EXPECT_EQ(arguments(), QStringList({"-n", "-q", "-c", "1800", "-w", "1800", "192.168.1.1"}));
    // Kept before the second toggle, because the controller may no longer have a worker to ask
    // afterwards.
    const qint64 ping = pid();
    ASSERT_GT(ping, 0);

    // Chosen again: stops at once, without a question or an alert, and the ping goes.
    controller.toggle();
    EXPECT_FALSE(controller.active());
    EXPECT_EQ(questions.size(), 1);
    EXPECT_TRUE(alerts.isEmpty());
    EXPECT_TRUE(test::waitUntil([&] { return test::processGone(ping); }));
    // One change for the start and one for the stop, with none in between.
    EXPECT_EQ(changes.size(), 2);
}

TEST_F(Pinger, CancelStartsNothing)
{
    start = false;
    controller.toggle();
    EXPECT_EQ(questions.size(), 1);
    EXPECT_FALSE(controller.active());
    EXPECT_EQ(controller.worker(), nullptr);
    // Gives a wrongly started script time to write its log, so the missing file means that no
    // process ran.
    test::waitUntil([] { return false; }, 300);
    EXPECT_FALSE(QFile::exists(log));
}

// Suitability is checked before asking, so the user gets an explanation in place of a question
// that could lead nowhere.
TEST_F(Pinger, NoSuitableRouteExplainsWithOK)
{
    routeThrough("0101A8C0", "eth0"); // Ethernet is the primary route
    controller.toggle();
    EXPECT_TRUE(questions.isEmpty());
    EXPECT_EQ(alerts, QStringList({"WiFi Low Latency|Connect to Wi-Fi with a private IPv4 router "
                                   "as your primary connection."}));
    EXPECT_FALSE(controller.active());
}

TEST_F(Pinger, ARouteThatChangedDuringTheQuestionStartsNothingSilently)
{
    whileAsking = [this] { routeThrough("0201A8C0"); };
    controller.toggle();
    EXPECT_EQ(questions.size(), 1);
    EXPECT_TRUE(alerts.isEmpty());
    EXPECT_EQ(controller.worker(), nullptr);
    EXPECT_FALSE(controller.active());
}

// The script ends by itself after 0.3 seconds. The controller must turn inactive within two
// seconds, with another 500 ms allowed for a busy machine, and without an alert.
TEST_F(Pinger, ThePingsOwnEndIsNoticedWithinTwoSeconds)
{
    fakePing(QStringLiteral("sleep 0.3\n"));
    controller.toggle();
    ASSERT_TRUE(started());
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(test::waitUntil([&] { return !controller.active(); }, 5000));
    EXPECT_LE(clock.elapsed(), 2000 + 500);
    EXPECT_TRUE(alerts.isEmpty());
}

// Moving the default route to Ethernet while ping runs must both clear the active state and end
// the process, without a message.
TEST_F(Pinger, ARouteChangeStopsIt)
{
    controller.toggle();
    ASSERT_TRUE(started());
    const qint64 ping = pid();
    routeThrough("0101A8C0", "eth0");
    ASSERT_TRUE(test::waitUntil([&] { return !controller.active(); }, 5000));
    EXPECT_TRUE(test::waitUntil([&] { return test::processGone(ping); }));
    EXPECT_TRUE(alerts.isEmpty());
}

// The question is answered with yes, but the program does not exist. The failure arrives later and
// is shown in the system's own words, and no worker is left behind.
TEST_F(Pinger, ALaunchFailureShowsTheErrorsText)
{
    SystemTools::table().setOverride(QStringLiteral("/sbin/ping"),
                                     folder + QStringLiteral("/missing-ping"));
    controller.toggle();
    ASSERT_TRUE(test::waitUntil([&] { return !alerts.isEmpty(); }, 5000));
    EXPECT_TRUE(alerts.first().startsWith(QStringLiteral("WiFi Low Latency|")));
    EXPECT_TRUE(alerts.first().contains(QStringLiteral("No such file or directory")))
        << alerts.first().toStdString();
    EXPECT_FALSE(controller.active());
    EXPECT_EQ(controller.worker(), nullptr);
}

TEST_F(Pinger, StoppingEndsARunningPingEvenOneThatIgnoresTheRequest)
{
    // An ignored TERM can only be followed by a signal that cannot be trapped, so this script ends
    // only if stop() is backed by a forced kill.
    fakePing(QStringLiteral("trap '' TERM\nwhile :; do sleep 0.1; done\n"));
    controller.toggle();
    ASSERT_TRUE(started());
    const qint64 ping = pid();
    controller.stop(); // as the delegate does at termination
    EXPECT_FALSE(controller.active());
    // Still running right after the call: stop() marks the controller inactive and returns without
    // waiting for the process, whose end comes later.
    EXPECT_FALSE(test::processGone(ping));
    EXPECT_TRUE(test::waitUntil([&] { return test::processGone(ping); }, 5000));
}

TEST_F(Pinger, TheSystemToolsTableFindsDebiansPing)
{
    // The fixture's constructor overrides this same path, so the override has to go before the
    // table's own mapping can be seen.
    SystemTools::table().clearOverrides();
    EXPECT_EQ(SystemTools::path(QStringLiteral("/sbin/ping")), QStringLiteral("/bin/ping"));
}

} // namespace
} // namespace kelvo
