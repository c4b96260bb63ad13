/*
 * Tests the public address lookup and the download speed measurement against a local HTTP server.
 * Both services take their address from QSettings, which is how the tests steer them to the
 * server, to a closed port or to an address they must reject. A test sets a route's answer, starts
 * a lookup and waits for its future with await(). Failure shows as an empty optional, so request
 * counts are used where it matters how far a lookup got.
 */
#include "core/services/NetworkLiveExtras.h"
#include "core/services/NetworkSession.h"
#include "core/services/NetworkSpeedTest.h"

#include "support/AsyncWait.h"
#include "support/LocalHttpServer.h"

#include <QElapsedTimer>
#include <QSettings>
#include <QTcpServer>

#include <gtest/gtest.h>

namespace kelvo {
namespace {

using test::LocalHttpServer;
using Response = LocalHttpServer::Response;

// The limit of 20,000 ms is only a guard against hanging and lies far above the 400 ms transfer
// timeout set below.
template <typename T> T await(const QFuture<T> &future)
{
    EXPECT_TRUE(test::waitForFuture(future, 20000));
    return future.result();
}

Response text(const QByteArray &body, int status = 200, const QByteArray &type = "text/plain")
{
    Response r;
    r.status = status;
    r.body = body;
    r.contentType = type;
    return r;
}

class NetworkToolsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp() makes the test framework skip the test body, so no test runs
        // without a server.
        ASSERT_TRUE(server.isListening());
        QSettings().setValue(NetworkLiveExtras::kAddressKey, server.url().toString());
        QSettings().setValue(NetworkSpeedTest::kAddressKey, server.url().toString());
    }
    void TearDown() override
    {
        QSettings().clear();
        // The timeout is set through a static function, so the short one from the silent-server
        // test would carry over to later tests.
        NetworkSession::setTransferTimeoutForTesting(0);
    }

    LocalHttpServer server;
};

TEST_F(NetworkToolsTest, PublicAddressOnlyFromAShortTwoHundredAnswerThatIsAnAddress)
{
    // Most rejected rows contain a valid address, so only the named defect can be the reason. The
    // long one has 300 spaces plus 11 characters, 311 bytes. The NUL row passes its length, 11 + 1
    // + 4 = 16, because a plain C string would end at the NUL.
    const struct
    {
        const char *name;
        Response answer;
        // The body is expected back unchanged: the first row keeps its line break.
        std::optional<QString> address;
    } cases[] = {
        {"IPv4 with its line break", text("203.0.113.7\n"), QStringLiteral("203.0.113.7\n")},
        {"IPv6", text("2001:db8::1"), QStringLiteral("2001:db8::1")},
        {"not found", text("203.0.113.7", 404), std::nullopt},
        {"server error", text("203.0.113.7", 500), std::nullopt},
        {"a captive portal's page",
         text("<html><body>Sign in to the hotel Wi-Fi</body></html>", 200, "text/html"),
         std::nullopt},
        {"over 256 bytes", text(QByteArray(300, ' ') + "203.0.113.7"), std::nullopt},
        {"not UTF-8", text("203.0.113.7\xff"), std::nullopt},
        // Found by fuzzing: a character cut off at the end, and text after a NUL, passed.
        {"a character cut off at the end", text("203.0.113.7\xd7"), std::nullopt},
        {"a NUL after the address", text(QByteArray("203.0.113.7\0junk", 16)), std::nullopt},
    };
    for (const auto &c : cases) {
        server.route(QStringLiteral("/"), c.answer);
        EXPECT_EQ(await(NetworkLiveExtras::publicIP()), c.address) << c.name;
    }
    // One request per lookup: nothing is retried or answered from a cache.
    EXPECT_EQ(server.requestCount(QStringLiteral("/")), int(std::size(cases)));
}

TEST_F(NetworkToolsTest, SpeedFromTheBytesThatArrivedOverTheWholeRequest)
{
    server.route(QStringLiteral("/__down"), text(QByteArray(1000000, 'x')));
    const auto measured = await(NetworkSpeedTest::measure());
    ASSERT_TRUE(measured);
    // The request asks for 5,000,000 bytes but the server sends 1,000,000; what arrived is what
    // counts.
    EXPECT_EQ(measured->bytes, 1000000);
    EXPECT_GT(measured->seconds, 0);
    const LocalHttpServer::Request request = server.requests(QStringLiteral("/__down")).first();
    EXPECT_EQ(request.target, "/__down?bytes=5000000");
    const std::optional<double> mbps = await(NetworkSpeedTest::roughMbps());
    ASSERT_TRUE(mbps);
    EXPECT_GT(*mbps, 0);

    // Cut short: the bytes that came still give a speed.
    Response shortened = text(QByteArray(4000, 'x'));
    // Announces 5,000,000 bytes but delivers 4000, so the transfer ends early.
    shortened.announcedLength = 5000000;
    server.route(QStringLiteral("/__down"), shortened);
    const auto cut = await(NetworkSpeedTest::measure());
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->bytes, 4000);

    // More than asked for: counted up to 5,000,000 and no further.
    server.route(QStringLiteral("/__down"), text(QByteArray(6000000, 'x')));
    const auto over = await(NetworkSpeedTest::measure());
    ASSERT_TRUE(over);
    EXPECT_EQ(over->bytes, 5000000);

    server.route(QStringLiteral("/__down"), text(QByteArray(5000, 'x'), 500));
    // Bytes do arrive here, but with status 500 they give no speed.
    EXPECT_FALSE(await(NetworkSpeedTest::roughMbps()));

    // 5,000,000 bytes are 40 million bits; over 2 seconds that makes 20 megabits per second. Zero
    // seconds gives no value instead of a division by zero.
    EXPECT_EQ(NetworkSpeedTest::megabits(5000000, 2), 20.0);
    EXPECT_FALSE(NetworkSpeedTest::megabits(5000000, 0));
}

TEST_F(NetworkToolsTest, ARefusedPortGivesNothing)
{
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    // Listening first finds a port that is free; the number must be read before close(), after
    // which nobody answers there.
    const quint16 port = closed.serverPort();
    closed.close();
    const QString address = QStringLiteral("http://127.0.0.1:%1").arg(port);
    QSettings().setValue(NetworkLiveExtras::kAddressKey, address);
    QSettings().setValue(NetworkSpeedTest::kAddressKey, address);
    EXPECT_FALSE(await(NetworkLiveExtras::publicIP()));
    EXPECT_FALSE(await(NetworkSpeedTest::roughMbps()));
}

TEST_F(NetworkToolsTest, ASilentServerEndsInTheTimeOut)
{
    NetworkSession::setTransferTimeoutForTesting(400);
    Response silent;
    silent.hang = true;
    server.route(QStringLiteral("/"), silent);
    server.route(QStringLiteral("/__down"), silent);
    QElapsedTimer clock;
    clock.start();
    // Both lookups start before either is awaited, so their timeouts run side by side.
    const auto address = NetworkLiveExtras::publicIP();
    const auto speed = NetworkSpeedTest::roughMbps();
    EXPECT_FALSE(await(address));
    EXPECT_FALSE(await(speed));
    // Well below the 20,000 ms of await(), so it was the transfer timeout that ended the requests.
    EXPECT_LT(clock.elapsed(), 10000);
}

TEST_F(NetworkToolsTest, OnlyHttpsAddressesOrLoopbackAreAskedAndNoRedirectLeavesThem)
{
    QSettings().setValue(NetworkLiveExtras::kAddressKey, QStringLiteral("http://example.com"));
    QSettings().setValue(NetworkSpeedTest::kAddressKey, QStringLiteral("ftp://example.com"));
    EXPECT_FALSE(await(NetworkLiveExtras::publicIP()));
    EXPECT_FALSE(await(NetworkSpeedTest::roughMbps()));

    // A redirect is followed within acceptable addresses...
    QSettings().setValue(NetworkLiveExtras::kAddressKey, server.url().toString());
    Response moved = text("", 302);
    // The target is on the same loopback server and therefore still acceptable.
    moved.headers = {{"Location", server.url(QStringLiteral("/ip")).toEncoded()}};
    server.route(QStringLiteral("/"), moved);
    server.route(QStringLiteral("/ip"), text("203.0.113.7"));
    EXPECT_EQ(await(NetworkLiveExtras::publicIP()), QStringLiteral("203.0.113.7"));

    // ...but never from https down to plain http.
    LocalHttpServer secure(LocalHttpServer::Transport::Https);
    ASSERT_TRUE(secure.isListening());
    Response down = text("", 302);
    down.headers = {{"Location", server.url(QStringLiteral("/ip")).toEncoded()}};
    secure.route(QStringLiteral("/"), down);
    QSettings().setValue(NetworkLiveExtras::kAddressKey, secure.url().toString());
    // The first half already fetched /ip once; without clearing, the count of 0 below could not
    // hold.
    server.clearRequests();
    EXPECT_FALSE(await(NetworkLiveExtras::publicIP()));
    // The secure server was reached, so the lookup failed at the redirect and not at the
    // connection.
    EXPECT_EQ(secure.requestCount(QStringLiteral("/")), 1);
    EXPECT_EQ(server.requestCount(QStringLiteral("/ip")), 0);
}

} // namespace
} // namespace kelvo
