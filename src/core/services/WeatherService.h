#pragma once

#include "core/models/WeatherTheme.h"
#include "core/services/WeatherSnapshot.h"
#include "platform/LocationProvider.h"

#include <QDateTime>
#include <QObject>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class QJsonDocument;
class QNetworkAccessManager;
class QNetworkReply;

namespace kelvo {

// Finds the local weather (device location when allowed, else an IP-based position when the
// user opted in) and turns it into a theme, a summary line and a day flag. Every outcome goes
// to the one handler as a snapshot; failures end in an "unavailable" snapshot, never a dialog.
class WeatherService : public QObject
{
    Q_OBJECT
public:
    // Settings keys of the two web services and their defaults.
    static constexpr const char *kForecastAddressKey = "kelvo.weather.forecastAddress";
    static constexpr const char *kForecastAddressDefault = "https://api.open-meteo.com";
    static constexpr const char *kGeolocationAddressKey = "kelvo.weather.geolocationAddress";
    static constexpr const char *kGeolocationAddressDefault = "https://ipapi.co";
    static constexpr const char *kIPOptInKey = "weatherIPOptIn";
    static constexpr const char *kLocationServicesPane =
        "x-apple.systempreferences:com.apple.preference.security?Privacy_LocationServices";

    using Handler = std::function<void(const WeatherSnapshot &)>;
    using Clock = std::function<QDateTime()>;

    // Durations of the refresh cycle; tests shorten them.
    struct Timing
    {
        int refreshIntervalMs = 900000;
        int locationTimeoutMs = 12000;
        int geolocationTimeoutMs = 8000;
        int forecastTimeoutMs = 12000;
        int activationPollMs = 100;
        int activationPolls = 100;
        int answerPollMs = 500;
        int answerPolls = 120;
    };

    static WeatherService &shared();

    // The location provider and the clock are seams for tests; the defaults are this machine's.
    explicit WeatherService(std::unique_ptr<LocationProvider> location = nullptr, Clock clock = {},
                            QObject *parent = nullptr);
    ~WeatherService() override;

    void setTiming(const Timing &timing) { m_timing = timing; }

    // Installs the handler, fetches now and then every 900 seconds.
    void start(Handler handler);
    // A new fetch now, cancelling the one in flight.
    void refresh();
    // When the app becomes active: fetch when the authorisation changed or 900 seconds passed.
    void checkOnReturn();
    // The location-permission action of the banner, the permission row and Settings. False
    // when the Location Services pane it had to open would not open.
    bool requestLocationPermission();

    WeatherTheme lastTheme() const { return m_lastTheme; }
    bool approximate() const { return m_approximate; }
    // The IP opt-in switch: stored, the running load cancelled, and a fresh fetch.
    void setApproximate(bool approximate);
    LocationAuthorization authorization() const { return m_authorization; }

    // Theme of a weather code; autumn applies to codes 1 and 2 in September to November between
    // 6 and 22 °C. The day flag does not change the result.
    static WeatherTheme mapTheme(int code, std::optional<double> tempC, bool isDay, int month);
    static WeatherTheme mapTheme(int code, std::optional<double> tempC, bool isDay);

    // Two decimals with a point, whatever the locale; "%.0f" for the summary's temperature.
    static QString formatCoordinate(double value);
    static QString formatTemperature(double celsius);

    // The "current" reading of a forecast reply.
    struct ForecastReading
    {
        int code = 0;
        bool isDay = false;
        std::optional<double> temperature;
    };
    // Nothing unless the reply is an object whose "current" object holds an integer
    // "weather_code" and "is_day"; the day flag is set by 1 alone, the temperature only by a
    // number.
    static std::optional<ForecastReading> readForecast(const QJsonDocument &document);
    // The "latitude" and "longitude" numbers of a geolocation reply; nothing unless the reply
    // is an object and both are valid coordinates.
    static std::optional<LocationFix> readPosition(const QJsonDocument &document);
    // The summary line of a reading: where it came from, the temperature when known, the theme.
    static QString summary(WeatherTheme theme, std::optional<double> temperature,
                           bool usedFallback);

    bool hasHandler() const { return bool(m_handler); }
    bool isLoading() const;
    bool permissionFlowRunning() const;

signals:
    void changed();

private:
    struct LoadTask;
    struct PermissionTask;

    void syncAuthorization();
    void cancelLoad();
    void cancelTimeout();
    void loadWeather(std::optional<LocationFix> fix);
    void runLoad(const std::shared_ptr<LoadTask> &task, std::optional<LocationFix> fix);
    void lookUpPosition(const std::shared_ptr<LoadTask> &task);
    void fetchForecast(const std::shared_ptr<LoadTask> &task, double lat, double lon,
                       bool usedFallback);
    void unavailable(const std::shared_ptr<LoadTask> &task);
    // GET for the running load. `use` gets the body read as JSON whatever the status; a load
    // cancelled meanwhile hears nothing, and no answer at all ends in unavailable().
    void getJson(const std::shared_ptr<LoadTask> &task, const QUrl &url, int timeoutMs,
                 std::function<void(const QJsonDocument &)> use);
    void setLastTheme(WeatherTheme theme);

    void permissionStep(const std::shared_ptr<PermissionTask> &task);
    void sleepThen(const std::shared_ptr<PermissionTask> &task, int ms);

    void onLocations(const QList<LocationFix> &fixes);
    void onLocationFailed();

    QDateTime now() const;

    std::unique_ptr<LocationProvider> m_location;
    Clock m_clock;
    Timing m_timing;
    QNetworkAccessManager *m_network = nullptr;

    WeatherTheme m_lastTheme = WeatherTheme::Clear;
    Handler m_handler;
    QTimer *m_timer = nullptr;
    QDateTime m_lastRefresh;
    QDateTime m_lastSuccess;
    QTimer m_locationTimeout;
    bool m_approximate = false;
    LocationAuthorization m_authorization = LocationAuthorization::NotDetermined;
    std::shared_ptr<PermissionTask> m_permissionTask;
    std::shared_ptr<LoadTask> m_weatherTask;
};

} // namespace kelvo
