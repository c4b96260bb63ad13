/*
 * Runs the weather service against a local HTTP server, a hand-driven location source and a
 * settable clock, then compares the snapshots it reports. The usual path is: build the service
 * with an authorisation status, call start() to install the handler, fire a fix or a failure, and
 * wait for the snapshot count to rise. The fixture's reply fields and clock are read at the time
 * of use, so a test can change them between loads. Stored settings are shared state, which the
 * fixture clears before and after each of its tests. Plain tests without the fixture cover the
 * theme table, number formatting and address rules.
 */
#include "core/services/WeatherService.h"
#include "core/services/WebServiceAddress.h"
#include "platform/AppActivation.h"

#include "support/AsyncWait.h"
#include "support/FakeWorkspace.h"
#include "support/LocalHttpServer.h"
#include "support/QtPrinters.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QSettings>

#include <gtest/gtest.h>

namespace kelvo {
namespace {

using test::LocalHttpServer;
using Auth = LocationAuthorization;

// Requests are only counted; nothing comes back until a test calls deliver(), fail() or answer().
// That lets a test hold the service between asking and receiving for as long as it likes.
class FakeLocation : public LocationProvider
{
public:
    // Writing this directly changes the status without a signal, which imitates a change made
    // while nobody was listening. answer() is the variant that also announces it.
    Auth status = Auth::NotDetermined;
    int authorizationRequests = 0;
    int locationRequests = 0;

    Auth authorizationStatus() const override { return status; }
    void requestWhenInUseAuthorization() override { ++authorizationRequests; }
    void requestLocation() override { ++locationRequests; }

    void deliver(double lat, double lon) { emit locationsUpdated({LocationFix{lat, lon}}); }
    void fail() { emit locationFailed(QStringLiteral("no fix")); }
    void answer(Auth answer)
    {
        // The status changes before the signal goes out, so a slot that reads
        // authorizationStatus() in response sees the new value.
        status = answer;
        emit authorizationChanged();
    }
};

// Builds the reply body. Without a temperature the member is left out altogether rather than
// written as null: forecast(61, std::nullopt) gives {"current":{"is_day":1,"weather_code":61}}.
QByteArray forecast(int code, std::optional<double> temperature, int isDay = 1)
{
    QJsonObject current{{"weather_code", code}, {"is_day", isDay}};
    if (temperature) {
        current.insert("temperature_2m", *temperature);
    }
    return QJsonDocument(QJsonObject{{"current", current}}).toJson(QJsonDocument::Compact);
}

struct WeatherFixture : ::testing::Test
{
    LocalHttpServer server;
    // Noon in July is daytime for the local clock rule and lies outside the autumn months, so a
    // test that ignores the date gets neither night nor the Autumn theme.
    QDateTime clock = QDateTime(QDate(2025, 7, 14), QTime(12, 0));
    // Not owned: it points into the current service and changes with each makeService(). Counters
    // read through it therefore start again at zero after a rebuild.
    FakeLocation *location = nullptr;
    std::unique_ptr<WeatherService> service;
    // Grows across loads and also across makeService(), so an expected count is a running total
    // unless the test clears the list first.
    QList<WeatherSnapshot> snapshots;
    // The route handlers return a copy of this at each request, so assigning a new reply affects
    // the next request without registering the route again.
    LocalHttpServer::Response forecastReply = LocalHttpServer::Response::json(forecast(0, 13.0));
    LocalHttpServer::Response ipReply =
        LocalHttpServer::Response::json(R"({"latitude": 47.3769, "longitude": 8.5417})");

    WeatherFixture()
    {
        QSettings settings;
        settings.clear();
        // Both addresses are stored before the first service is built, which points the forecast
        // and the IP lookup at the same local server. The two are told apart by path alone.
        settings.setValue(WeatherService::kForecastAddressKey, server.url().toString());
        settings.setValue(WeatherService::kGeolocationAddressKey, server.url().toString());
        server.route(QStringLiteral("/v1/forecast"),
                     [this](const LocalHttpServer::Request &) { return forecastReply; });
        server.route(QStringLiteral("/json/"),
                     [this](const LocalHttpServer::Request &) { return ipReply; });
        makeService();
    }
    ~WeatherFixture() override
    {
        // The service goes first because its handler and clock capture this fixture. Left to
        // member order, snapshots would be destroyed while the service still existed.
        service.reset();
        QSettings().clear();
        // The activation object is shared by the whole process, so an override left in place would
        // carry over into the next test.
        AppActivation::shared().setActiveOverrideForTesting(std::nullopt);
    }

    // Replaces the service as a relaunch would: settings persist, while the handler is gone until
    // start() is called again. Tests that store a setting do so before calling this.
    void makeService(Auth status = Auth::NotDetermined)
    {
        auto fake = std::make_unique<FakeLocation>();
        fake->status = status;
        // The raw pointer is taken before the move, since the unique_ptr is empty afterwards.
        location = fake.get();
        // The clock is passed as a function that reads the member on each call, so moving `clock`
        // forward ages the last reading without any real waiting.
        service = std::make_unique<WeatherService>(std::move(fake), [this] { return clock; });
        WeatherService::Timing timing;
        // The location wait is short so its fallback shows quickly; the web time-outs stay long
        // enough that a busy machine never turns a local answer into a time-out. Tests of the
        // time-outs shorten them.
        timing.locationTimeoutMs = 150;
        timing.geolocationTimeoutMs = 5000;
        timing.forecastTimeoutMs = 5000;
        timing.activationPollMs = 2;
        timing.answerPollMs = 2;
        // At 2 ms a poll, twenty polls come to about 40 ms, so a permission flow that nobody
        // answers ends quickly.
        timing.answerPolls = 20;
        service->setTiming(timing);
    }

    void start()
    {
        service->start([this](const WeatherSnapshot &s) { snapshots << s; });
    }

    // Passes as soon as the total reaches the count, and also if it overshoots. Tests that need an
    // exact number follow it with settle() and a check of the size.
    bool waitForSnapshots(int count, int timeoutMs = 5000)
    {
        return test::waitUntil([&] { return snapshots.size() >= count; }, timeoutMs);
    }

    // Lets queued work and local replies run, to show that nothing more happens.
    void settle(int ms = 100)
    {
        // The condition is never true, so the wait runs its full length while events are still
        // processed.
        test::waitUntil([] { return false; }, ms);
    }
};

// Without start() there is nobody to report to, so refresh() and checkOnReturn() must neither ask
// for a position nor send a request, even when location is allowed.
TEST_F(WeatherFixture, BeforeTheHandlerIsInstalledNothingIsFetched)
{
    location->status = Auth::Authorized;
    service->refresh();
    service->checkOnReturn();
    settle();
    EXPECT_EQ(server.requestCount(), 0);
    EXPECT_EQ(location->locationRequests, 0);
    EXPECT_EQ(service->authorization(), Auth::Authorized); // but the status is kept current
}

// German writes a decimal comma, so a coordinate formatted through the default locale would go out
// as 47,38 and not match the query expected below.
TEST_F(WeatherFixture, ALocatedReadingAsksInOrderWithTwoDecimalsWhateverTheLocale)
{
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    makeService(Auth::Authorized);
    start();
    ASSERT_EQ(location->locationRequests, 1);
    location->deliver(47.3769, 8.5417);
    ASSERT_TRUE(waitForSnapshots(1));
    QLocale::setDefault(QLocale::c());

    const auto requests = server.requests(QStringLiteral("/v1/forecast"));
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].method, "GET");
    // Compared as a list of pairs, so the order of the query items counts as well as their values.
    // The delivered 47.3769 and 8.5417 are rounded to 47.38 and 8.54.
    const QList<QPair<QString, QString>> expected = {
        {"current", "weather_code,temperature_2m,is_day"},
        {"timezone", "auto"},
        {"latitude", "47.38"},
        {"longitude", "8.54"},
    };
    EXPECT_EQ(requests[0].queryItems(), expected);
    // A real fix makes the IP lookup unnecessary, so that address is not contacted.
    EXPECT_EQ(server.requestCount(QStringLiteral("/json/")), 0);

    const WeatherSnapshot &s = snapshots[0];
    EXPECT_EQ(s.theme, WeatherTheme::Clear);
    EXPECT_TRUE(s.isDay);
    EXPECT_EQ(s.summary, QStringLiteral("Local weather · 13°C · Clear"));
    EXPECT_FALSE(s.usedFallback);
    EXPECT_EQ(s.temperatureC, 13.0);
    EXPECT_EQ(s.code, 0);
    EXPECT_EQ(service->lastTheme(), WeatherTheme::Clear);
}

// Pins how code, temperature and month combine into a theme. Several rows exist for precedence or
// for a boundary, so a changed result here usually means a rule moved rather than one value.
TEST(WeatherThemeMapping, FollowsTheCodeTable)
{
    struct Case
    {
        int code;
        // No value stands for a reply without a temperature, which must fall through the
        // temperature rules: code 1 in October is then Clear, not Autumn.
        std::optional<double> temp;
        int month;
        WeatherTheme theme;
    };
    using T = WeatherTheme;
    // Storm, rain, snow and fog codes ignore temperature: 71 at 20 degrees is still Winter and 48
    // at -10 is still Cloudy. Codes 1 and 2 turn to Autumn from September to November between 6
    // and 22 degrees inclusive, so 5.9 and 23 miss it. Codes outside the table, such as 4 and 50,
    // are Winter at 4.0 and Cloudy at 5. A negative code is stricter: -1 is Cloudy at 3 and Winter
    // at 0.
    const Case cases[] = {
        {95, 20, 7, T::Storm},    {96, std::nullopt, 7, T::Storm},
        {99, -5, 1, T::Storm},    {51, 10, 7, T::Rain},
        {61, 10, 7, T::Rain},     {80, 30, 7, T::Rain},
        {82, -3, 1, T::Rain},     {71, 20, 7, T::Winter},
        {77, 20, 7, T::Winter},   {85, 5, 7, T::Winter},
        {86, 5, 7, T::Winter},    {56, 5, 7, T::Winter},
        {57, 5, 7, T::Winter},    {66, 5, 7, T::Winter},
        {67, 5, 7, T::Winter},    {45, 20, 10, T::Cloudy},
        {48, -10, 1, T::Cloudy},  {0, -10, 10, T::Clear},
        {3, -10, 1, T::Cloudy},   {3, 15, 10, T::Cloudy},
        {1, 15, 7, T::Clear},     {2, 15, 7, T::Cloudy},
        {2, 15, 10, T::Autumn},   {1, 6.0, 9, T::Autumn},
        {1, 22.0, 11, T::Autumn}, {1, 23, 10, T::Clear},
        {2, 5.9, 10, T::Cloudy},  {1, std::nullopt, 10, T::Clear},
        {2, 15, 12, T::Cloudy},   {2, 15, 8, T::Cloudy},
        {4, 3, 7, T::Winter},     {50, 3, 7, T::Winter},
        {4, 5, 7, T::Cloudy},     {50, std::nullopt, 1, T::Cloudy},
        {-1, 3, 7, T::Cloudy},    {-1, 0, 7, T::Winter},
        {-1, -0.5, 7, T::Winter}, {4, 0, 7, T::Winter},
        {4, 4.0, 7, T::Winter},
    };
    for (const Case &c : cases) {
        // Each row runs with both day flags and one expected theme, which fixes that day or night
        // has no influence on the mapping.
        for (bool day : {true, false}) {
            EXPECT_EQ(WeatherService::mapTheme(c.code, c.temp, day, c.month), c.theme)
                << "code " << c.code << " temp " << c.temp.value_or(999) << " month " << c.month;
        }
    }
}

TEST(WeatherFormatting, UsesPrintfRulesWithoutTheLocale)
{
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    // Exact halves go to the even neighbour, so 12.5 gives 12 while 13.5 gives 14. The sign
    // survives rounding to zero, which is why -0.4 becomes "-0".
    const std::pair<double, const char *> temperatures[] = {
        {-2.6, "-3"}, {-0.4, "-0"}, {12.5, "12"}, {13.5, "14"}, {0, "0"}, {29.99, "30"},
    };
    for (const auto &[value, text] : temperatures) {
        EXPECT_EQ(WeatherService::formatTemperature(value), QString::fromLatin1(text)) << value;
    }
    // Two decimals are kept even for whole numbers, so 0 is sent as 0.00 and 180 as 180.00.
    const std::pair<double, const char *> coordinates[] = {
        {47.3769, "47.38"}, {8.5417, "8.54"}, {-33.8688, "-33.87"}, {0, "0.00"}, {180, "180.00"},
    };
    for (const auto &[value, text] : coordinates) {
        EXPECT_EQ(WeatherService::formatCoordinate(value), QString::fromLatin1(text)) << value;
    }
    QLocale::setDefault(QLocale::c());
}

// The reply is the same both times, code 2 at 15 degrees; only the injected clock differs. October
// yields Autumn and July yields Cloudy, so the month has to come from that clock.
TEST_F(WeatherFixture, TheAutumnBandDependsOnTheMonthOfTheReading)
{
    makeService(Auth::Authorized);
    forecastReply = LocalHttpServer::Response::json(forecast(2, 15.0));
    clock = QDateTime(QDate(2025, 10, 3), QTime(12, 0));
    start();
    location->deliver(47.3769, 8.5417);
    ASSERT_TRUE(waitForSnapshots(1));
    EXPECT_EQ(snapshots[0].theme, WeatherTheme::Autumn);
    EXPECT_EQ(snapshots[0].summary, QStringLiteral("Local weather · 15°C · Autumn"));

    clock = QDateTime(QDate(2025, 7, 3), QTime(12, 0));
    service->refresh();
    location->deliver(47.3769, 8.5417);
    ASSERT_TRUE(waitForSnapshots(2));
    EXPECT_EQ(snapshots[1].theme, WeatherTheme::Cloudy);
    EXPECT_EQ(snapshots[1].summary, QStringLiteral("Local weather · 15°C · Cloudy"));
}

// A reply needs its code and day flag but not its temperature. The summary then drops the degrees
// together with their separator instead of showing a blank or a zero.
TEST_F(WeatherFixture, AMissingTemperatureIsStillASuccessAndTheDayFlagComesFromTheReply)
{
    makeService(Auth::Authorized);
    forecastReply = LocalHttpServer::Response::json(forecast(0, std::nullopt, 0));
    start();
    location->deliver(10, 10);
    ASSERT_TRUE(waitForSnapshots(1));
    EXPECT_EQ(snapshots[0].summary, QStringLiteral("Local weather · Clear"));
    EXPECT_FALSE(snapshots[0].temperatureC.has_value());
    EXPECT_FALSE(snapshots[0].isDay); // is_day 0 at noon local time
    EXPECT_FALSE(snapshots[0].usedFallback);
}

// With no reply to supply a day flag, daytime runs from 06:00 inclusive to 18:00 exclusive. The
// four cases sit on either side of both edges.
TEST_F(WeatherFixture, AnUnavailableSnapshotTakesItsDayFlagFromTheLocalClock)
{
    const std::pair<QTime, bool> cases[] = {
        {QTime(17, 59), true}, {QTime(18, 0), false}, {QTime(5, 59), false}, {QTime(6, 0), true}};
    start();
    ASSERT_TRUE(waitForSnapshots(1));
    // The snapshot from start() is dropped so that each case can wait for exactly one of its own.
    snapshots.clear();
    for (const auto &[time, day] : cases) {
        clock = QDateTime(QDate(2025, 7, 14), time);
        service->refresh();
        ASSERT_TRUE(waitForSnapshots(1));
        EXPECT_EQ(snapshots[0].isDay, day) << time.toString().toStdString();
        EXPECT_TRUE(snapshots[0].usedFallback);
        EXPECT_FALSE(snapshots[0].code.has_value());
        EXPECT_FALSE(snapshots[0].temperatureC.has_value());
        snapshots.clear();
    }
    EXPECT_EQ(server.requestCount(), 0); // not allowed and not opted in: nothing leaves
}

// Follows one service through four loads: a failure with no reading yet, a success, a failure
// within the hour, and a failure after it. Only the third may repeat the earlier theme.
TEST_F(WeatherFixture, AFailureKeepsTheLastThemeForAnHour)
{
    makeService(Auth::Authorized);
    start();
    location->fail(); // the first failure of a launch
    ASSERT_TRUE(waitForSnapshots(1));
    EXPECT_EQ(snapshots[0].theme, WeatherTheme::Clear);
    EXPECT_EQ(snapshots[0].summary, QStringLiteral("Local time only · Weather unavailable"));

    forecastReply = LocalHttpServer::Response::json(forecast(61, 9.0));
    service->refresh();
    location->deliver(1, 1);
    ASSERT_TRUE(waitForSnapshots(2));
    EXPECT_EQ(snapshots[1].theme, WeatherTheme::Rain);

    // Thirty minutes after the rain reading it still counts, so the theme stays Rain and the text
    // says it is the last reading.
    clock = clock.addSecs(30 * 60);
    service->refresh();
    location->fail();
    ASSERT_TRUE(waitForSnapshots(3));
    EXPECT_EQ(snapshots[2].theme, WeatherTheme::Rain);
    EXPECT_EQ(snapshots[2].summary, QStringLiteral("Weather unavailable · Last reading"));
    EXPECT_EQ(service->lastTheme(), WeatherTheme::Rain);

    // Only 31 minutes have passed since the previous failure. That the theme now expires shows
    // that the hour runs from the last success and that a failure in between does not renew it.
    clock = clock.addSecs(31 * 60); // 61 minutes after the success
    service->refresh();
    location->fail();
    ASSERT_TRUE(waitForSnapshots(4));
    EXPECT_EQ(snapshots[3].theme, WeatherTheme::Clear);
    EXPECT_EQ(snapshots[3].summary, QStringLiteral("Local time only · Weather unavailable"));
    EXPECT_EQ(service->lastTheme(), WeatherTheme::Clear);
}

// Each reply is broken in one way and must end the same. Since no case succeeds, there is never a
// last reading to fall back on, which is why the "Local time only" text is expected throughout.
TEST_F(WeatherFixture, AFailingForecastEndsInAnUnavailableSnapshot)
{
    using R = LocalHttpServer::Response;
    R hang;
    hang.hang = true;
    R drop;
    drop.drop = true;
    // The typed cases fix that nothing is converted: 2.5, "2" and true are refused as an integer
    // field, even though each could be turned into a number.
    const std::pair<const char *, R> cases[] = {
        {"error status with an error document", R::json(R"({"error":true,"reason":"x"})", 500)},
        {"not JSON", R::json("<html>busy</html>")},
        {"an array", R::json("[1,2]")},
        {"no current", R::json(R"({"hourly":{}})")},
        {"is_day missing", R::json(R"({"current":{"weather_code":1}})")},
        {"weather_code fractional", R::json(R"({"current":{"weather_code":2.5,"is_day":1}})")},
        {"is_day a boolean", R::json(R"({"current":{"weather_code":2,"is_day":true}})")},
        {"weather_code a string", R::json(R"({"current":{"weather_code":"2","is_day":1}})")},
        {"connection dropped", drop},
        {"no answer within the time-out", hang},
    };
    makeService(Auth::Authorized);
    WeatherService::Timing timing;
    // Starting from a fresh Timing puts the other waits back to their defaults. The short limit
    // ends the hanging case well inside the five seconds that waitForSnapshots() allows.
    timing.forecastTimeoutMs = 300;
    service->setTiming(timing);
    start();
    for (const auto &[name, reply] : cases) {
        snapshots.clear();
        forecastReply = reply;
        service->refresh();
        location->deliver(1, 1);
        ASSERT_TRUE(waitForSnapshots(1)) << name;
        EXPECT_EQ(snapshots[0].summary, QStringLiteral("Local time only · Weather unavailable"))
            << name;
        EXPECT_FALSE(snapshots[0].code.has_value()) << name;
    }
}

// The body decides, not the HTTP status: a 503 that carries a complete reading is shown like any
// other. The 500 in the failure cases fails because its document holds no reading.
TEST_F(WeatherFixture, AnErrorStatusWithAUsableBodyStillCounts)
{
    makeService(Auth::Authorized);
    forecastReply = LocalHttpServer::Response::json(forecast(3, 4.0), 503);
    start();
    location->deliver(1, 1);
    ASSERT_TRUE(waitForSnapshots(1));
    EXPECT_EQ(snapshots[0].summary, QStringLiteral("Local weather · 4°C · Cloudy"));
}

// Switching the opt-in on is itself the trigger, so no refresh() is called. The load runs in two
// steps, position and then forecast, and the second uses the coordinates from the first.
TEST_F(WeatherFixture, TheOptInLooksUpTheIPPositionAtOnce)
{
    start();
    ASSERT_TRUE(waitForSnapshots(1)); // not allowed, not opted in: unavailable
    EXPECT_EQ(server.requestCount(), 0);

    forecastReply = LocalHttpServer::Response::json(forecast(61, std::nullopt));
    service->setApproximate(true);
    EXPECT_TRUE(QSettings().value(WeatherService::kIPOptInKey).toBool());
    ASSERT_TRUE(waitForSnapshots(2));
    ASSERT_EQ(server.requestCount(QStringLiteral("/json/")), 1);
    const auto forecastRequests = server.requests(QStringLiteral("/v1/forecast"));
    ASSERT_EQ(forecastRequests.size(), 1);
    EXPECT_EQ(forecastRequests[0].query.queryItemValue(QStringLiteral("latitude")), "47.38");
    EXPECT_EQ(server.requests()[0].path, QStringLiteral("/json/")); // position first

    EXPECT_EQ(snapshots[1].summary, QStringLiteral("Approximate IP weather · Rain"));
    // Here the flag is set although a code arrived, so usedFallback also marks a reading taken
    // from an approximate position. It does not mean that there is no weather.
    EXPECT_TRUE(snapshots[1].usedFallback);
    EXPECT_EQ(snapshots[1].code, 61);

    // The opt-in is read back at the next launch.
    WeatherService relaunched(std::make_unique<FakeLocation>());
    EXPECT_TRUE(relaunched.approximate());
}

// Covers replies that must not lead to a forecast request, including coordinates just past the
// limits of 90 and 180 degrees. None of them may be clamped or converted into a position.
TEST_F(WeatherFixture, AnUnusableIPReplyEndsInAnUnavailableSnapshot)
{
    using R = LocalHttpServer::Response;
    R drop;
    drop.drop = true;
    R hang;
    hang.hang = true;
    const std::pair<const char *, R> cases[] = {
        {"latitude out of range", R::json(R"({"latitude": 91, "longitude": 8})")},
        {"longitude out of range", R::json(R"({"latitude": 47, "longitude": -181})")},
        {"numbers as text", R::json(R"({"latitude": "47.3", "longitude": "8.5"})")},
        {"a member missing", R::json(R"({"latitude": 47.3})")},
        {"not JSON", R::json("rate limited")},
        {"an error document", R::json(R"({"error": true, "reason": "RateLimited"})", 429)},
        {"connection dropped", drop},
        {"no answer within the time-out", hang},
    };
    // Stored before makeService() so that the new service picks it up when it is built.
    QSettings().setValue(WeatherService::kIPOptInKey, true);
    makeService();
    start();
    ASSERT_TRUE(waitForSnapshots(1));
    // The first load has to succeed with the default reply. It proves that the setup works, so the
    // later failures can be put down to the changed IP reply.
    ASSERT_TRUE(snapshots[0].code.has_value());
    WeatherService::Timing timing;
    timing.geolocationTimeoutMs = 300;
    service->setTiming(timing);
    for (const auto &[name, reply] : cases) {
        snapshots.clear();
        ipReply = reply;
        clock = clock.addSecs(2 * 3600); // past the hour in which the last reading still counts
        service->refresh();
        ASSERT_TRUE(waitForSnapshots(1)) << name;
        EXPECT_EQ(snapshots[0].summary, QStringLiteral("Local time only · Weather unavailable"))
            << name;
    }
    // Still the one request from the first load, so every case stopped at the position step.
    EXPECT_EQ(server.requestCount(QStringLiteral("/v1/forecast")), 1); // only the first load
}

// Withdrawing the opt-in must take effect in the middle of a load: the lookup is dropped, an
// unavailable snapshot is reported at once, and no forecast is requested with the late position.
TEST_F(WeatherFixture, SwitchingTheOptInOffCancelsTheRunningLoad)
{
    ipReply.delayMs = 300;
    start();
    ASSERT_TRUE(waitForSnapshots(1));
    snapshots.clear();
    service->setApproximate(true);
    // Waits until the server has seen the lookup, so that the switch-off hits a request in flight
    // and not one still to be sent.
    ASSERT_TRUE(
        test::waitUntil([&] { return server.requestCount(QStringLiteral("/json/")) == 1; }));
    EXPECT_TRUE(service->isLoading());

    service->setApproximate(false);
    ASSERT_TRUE(waitForSnapshots(1));
    EXPECT_EQ(snapshots[0].summary, QStringLiteral("Local time only · Weather unavailable"));
    settle(500); // the slow IP reply would have come by now
    EXPECT_EQ(snapshots.size(), 1);
    EXPECT_EQ(server.requestCount(QStringLiteral("/v1/forecast")), 0);
}

// The older request is made the slower one, so without cancellation its answer would arrive last
// and overwrite the newer reading.
TEST_F(WeatherFixture, ANewerLoadCancelsTheOlderOne)
{
    makeService(Auth::Authorized);
    server.route(QStringLiteral("/v1/forecast"), [](const LocalHttpServer::Request &request) {
        // Latitude 1 goes out as "1.00". The first load answers 1 degree after 300 ms and the
        // second answers 2 degrees at once, so the temperature tells which load a snapshot came
        // from.
        const bool first = request.query.queryItemValue(QStringLiteral("latitude")) == "1.00";
        auto reply = LocalHttpServer::Response::json(forecast(0, first ? 1.0 : 2.0));
        reply.delayMs = first ? 300 : 0;
        return reply;
    });
    start();
    location->deliver(1, 1);
    ASSERT_TRUE(test::waitUntil([&] { return server.requestCount() == 1; }));
    // No refresh() comes before this fix: while authorised, a fix starts a load by itself, even if
    // another is running.
    location->deliver(2, 2);
    ASSERT_TRUE(waitForSnapshots(1));
    // Longer than the 300 ms delay, so a reply to the older load would have shown up as a second
    // snapshot.
    settle(500);
    ASSERT_EQ(snapshots.size(), 1);
    EXPECT_EQ(snapshots[0].temperatureC, 2.0);
}

// Location is allowed but no fix arrives, so after 150 ms the opted-in IP lookup takes over. The
// second half checks that a late fix still wins over that lookup.
TEST_F(WeatherFixture, WithoutAFixTheTimeOutFallsBackToTheIPPosition)
{
    QSettings().setValue(WeatherService::kIPOptInKey, true);
    makeService(Auth::Authorized);
    start();
    EXPECT_EQ(location->locationRequests, 1);
    ASSERT_TRUE(waitForSnapshots(1)); // after the (shortened) location time-out
    EXPECT_EQ(snapshots[0].summary, QStringLiteral("Approximate IP weather · 13°C · Clear"));

    // A fix after the time-out replaces the load that the time-out started.
    snapshots.clear();
    // The delay keeps the lookup unfinished while the fix is delivered. The count of 2 below
    // includes the lookup from the first load.
    ipReply.delayMs = 300;
    service->refresh();
    ASSERT_TRUE(
        test::waitUntil([&] { return server.requestCount(QStringLiteral("/json/")) == 2; }));
    location->deliver(5, 5);
    ASSERT_TRUE(waitForSnapshots(1));
    settle(500);
    ASSERT_EQ(snapshots.size(), 1);
    // False only for a reading from a real fix, so the single snapshot belongs to the delivered
    // position.
    EXPECT_FALSE(snapshots[0].usedFallback);
}

TEST_F(WeatherFixture, ALocationErrorFallsBackAtOnce)
{
    makeService(Auth::Authorized);
    WeatherService::Timing timing;
    // Long enough to tell the two routes to a snapshot apart: one that arrives before 1500 ms can
    // only come from the reported error. The settle(1800) below then outlasts the time-out.
    timing.locationTimeoutMs = 1500;
    service->setTiming(timing);
    QElapsedTimer elapsed;
    elapsed.start();
    start();
    location->fail();
    ASSERT_TRUE(waitForSnapshots(1));
    EXPECT_LT(elapsed.elapsed(), 1500); // not the time-out's snapshot
    EXPECT_EQ(snapshots[0].summary, QStringLiteral("Local time only · Weather unavailable"));
    settle(1800);
    EXPECT_EQ(snapshots.size(), 1); // the pending time-out was cancelled
}

// The status is still undetermined, so a position that arrives anyway is ignored and the one
// snapshot from start() remains.
TEST_F(WeatherFixture, FixesWhileNotAuthorisedStartNoLoad)
{
    start();
    ASSERT_TRUE(waitForSnapshots(1));
    location->deliver(47, 8);
    settle();
    EXPECT_EQ(snapshots.size(), 1);
    EXPECT_EQ(server.requestCount(), 0);
}

// Coming back to the app is throttled by the age of the last load: 10 minutes do nothing, while 10
// + 5 = 15 minutes, the limit itself, start a new one.
TEST_F(WeatherFixture, ReturningFetchesAfterFifteenMinutesOrAnAuthorisationChange)
{
    start();
    ASSERT_TRUE(waitForSnapshots(1));
    clock = clock.addSecs(10 * 60);
    service->checkOnReturn();
    settle();
    EXPECT_EQ(snapshots.size(), 1);

    clock = clock.addSecs(5 * 60);
    service->checkOnReturn();
    ASSERT_TRUE(waitForSnapshots(2));

    // Set without a signal and without moving the clock, so only the comparison inside
    // checkOnReturn() can notice it. A changed status overrides the 15-minute limit.
    location->status = Auth::Authorized;
    service->checkOnReturn();
    EXPECT_EQ(location->locationRequests, 1);
    EXPECT_EQ(service->authorization(), Auth::Authorized);
}

// The first snapshot comes from start() and the other two from the timer. With neither location
// nor opt-in, each load ends without a request, so 50 ms is ample.
TEST_F(WeatherFixture, TheRefreshTimerFetchesAgain)
{
    WeatherService::Timing timing;
    timing.refreshIntervalMs = 50;
    service->setTiming(timing);
    start();
    EXPECT_TRUE(waitForSnapshots(3));
}

// Once location is denied the service does not ask again but opens the settings pane. The result
// says whether the pane opened, and no handler is needed for this.
TEST_F(WeatherFixture, DeniedOpensTheLocationServicesPaneAndStartsNoFlow)
{
    test::FakeWorkspace workspace;
    makeService(Auth::Denied);
    EXPECT_TRUE(service->requestLocationPermission());
    ASSERT_EQ(workspace.opened.size(), 1);
    const QString pane = QStringLiteral("x-apple.systempreferences:com.apple.preference.security?"
                                        "Privacy_LocationServices");
    EXPECT_EQ(workspace.opened[0].toString(), pane);
    EXPECT_FALSE(service->permissionFlowRunning());
    EXPECT_EQ(location->authorizationRequests, 0);

    // A pane nothing opens is reported, so the control can say so.
    workspace.fail << pane;
    EXPECT_FALSE(service->requestLocationPermission());
}

// The same call has a different effect for each status: when authorised it acts as a refresh,
// taking the request count from 1 to 2, and when restricted it neither asks nor opens a pane.
TEST_F(WeatherFixture, AllowedRefreshesAndRestrictedDoesNothing)
{
    test::FakeWorkspace workspace;
    makeService(Auth::Authorized);
    start();
    ASSERT_EQ(location->locationRequests, 1);
    service->requestLocationPermission();
    EXPECT_EQ(location->locationRequests, 2);

    makeService(Auth::Restricted);
    start();
    ASSERT_TRUE(waitForSnapshots(1));
    const qsizetype before = snapshots.size();
    service->requestLocationPermission();
    settle();
    EXPECT_EQ(snapshots.size(), before);
    EXPECT_EQ(location->authorizationRequests, 0);
    EXPECT_FALSE(service->permissionFlowRunning());
    EXPECT_TRUE(workspace.opened.isEmpty());
}

// The permission question is held back until the app is active. The steps are checked in order:
// switch to a regular app, request activation, wait, ask once, then load on the answer.
TEST_F(WeatherFixture, TheFlowAsksOnceOverTheActiveAppAndRefreshesOnTheAnswer)
{
    auto &activation = AppActivation::shared();
    activation.setPolicy(ActivationPolicy::Accessory);
    activation.setActiveOverrideForTesting(false);
    // The counter belongs to the shared object and may already be above zero, so only the increase
    // is compared.
    const int activations = activation.activationRequests();
    start();
    ASSERT_TRUE(waitForSnapshots(1));

    service->requestLocationPermission();
    EXPECT_EQ(activation.policy(), ActivationPolicy::Regular);
    EXPECT_GT(activation.activationRequests(), activations);
    settle(50);
    EXPECT_EQ(location->authorizationRequests, 0); // still waiting for the app to be active

    activation.setActiveOverrideForTesting(true);
    ASSERT_TRUE(test::waitUntil([&] { return location->authorizationRequests == 1; }));
    EXPECT_TRUE(service->permissionFlowRunning());

    location->answer(Auth::Authorized);
    ASSERT_TRUE(test::waitUntil([&] { return location->locationRequests >= 1; }));
    ASSERT_TRUE(test::waitUntil([&] { return !service->permissionFlowRunning(); }));
    EXPECT_EQ(location->authorizationRequests, 1);
}

// When the answer polls run out the flow just stops: no snapshot, no location request and no
// second question.
TEST_F(WeatherFixture, AFlowWithoutAnAnswerEndsQuietly)
{
    AppActivation::shared().setActiveOverrideForTesting(true);
    start();
    ASSERT_TRUE(waitForSnapshots(1));
    service->requestLocationPermission();
    ASSERT_TRUE(test::waitUntil([&] { return location->authorizationRequests == 1; }));
    ASSERT_TRUE(test::waitUntil([&] { return !service->permissionFlowRunning(); }));
    settle();
    EXPECT_EQ(snapshots.size(), 1);
    EXPECT_EQ(location->locationRequests, 0);

    // A later answer still arrives through the authorisation callback.
    location->answer(Auth::Authorized);
    ASSERT_TRUE(test::waitUntil([&] { return location->locationRequests == 1; }));
}

// Both requests are made while the app is inactive, so neither has asked yet. If the first flow
// were still waiting, activation would release both and the count would reach 2.
TEST_F(WeatherFixture, ASecondFlowCancelsTheFirst)
{
    AppActivation::shared().setActiveOverrideForTesting(false);
    service->requestLocationPermission();
    service->requestLocationPermission();
    AppActivation::shared().setActiveOverrideForTesting(true);
    ASSERT_TRUE(test::waitUntil([&] { return location->authorizationRequests >= 1; }));
    settle(100);
    EXPECT_EQ(location->authorizationRequests, 1);
}

// Plain http to a remote host is refused, and the load ends as unavailable although a fix was
// delivered. There is no fallback to another address.
TEST_F(WeatherFixture, ARejectedServiceAddressSendsNothing)
{
    QSettings().setValue(WeatherService::kForecastAddressKey, "http://weather.example");
    makeService(Auth::Authorized);
    start();
    location->deliver(1, 1);
    ASSERT_TRUE(waitForSnapshots(1));
    EXPECT_EQ(snapshots[0].summary, QStringLiteral("Local time only · Weather unavailable"));
    EXPECT_EQ(server.requestCount(), 0);
}

TEST(WebServiceAddress, AcceptsHttpsAndLoopbackOnly)
{
    const std::pair<const char *, bool> cases[] = {
        {"https://api.open-meteo.com", true},
        {"https://ipapi.co/", true},
        {"http://api.open-meteo.com", false},
        {"ftp://example.com", false},
        {"http://127.0.0.1:8080", true},
        {"http://127.8.9.10", true},
        {"http://localhost:1234/base", true},
        {"http://[::1]:99", true},
        {"http://192.168.1.10", false},
        {"file:///etc/passwd", false},
        {"https://", false},
        {"not a url", false},
    };
    for (const auto &[text, ok] : cases) {
        EXPECT_EQ(WebServiceAddress::isAcceptable(QUrl(QString::fromLatin1(text))), ok) << text;
    }
    // The slash that ends the base and the one that starts the path merge into one, and the base's
    // own path is kept.
    EXPECT_EQ(WebServiceAddress::withPath(QUrl("http://127.0.0.1:5/api/"), "/v1/forecast"),
              QUrl("http://127.0.0.1:5/api/v1/forecast"));
}

// A stored address that is not acceptable gives no value instead of the default, so a mistyped
// setting does not silently send requests elsewhere.
TEST(WebServiceAddress, FallsBackToTheDefaultOnlyWhenNothingIsStored)
{
    QSettings().remove("test.address");
    EXPECT_EQ(WebServiceAddress::base("test.address", "https://default.example"),
              QUrl("https://default.example"));
    QSettings().setValue("test.address", "http://remote.example");
    EXPECT_FALSE(WebServiceAddress::base("test.address", "https://default.example").has_value());
    QSettings().remove("test.address");
}

} // namespace
} // namespace kelvo
