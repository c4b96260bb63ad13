/*
 * Fetches the weather in steps on the Qt event loop: pick a position, ask the forecast service,
 * map the reading to a theme and pass a snapshot to the handler. refresh() either asks the device
 * for a fix or goes straight to loadWeather(), which starts a new load task and cancels the one
 * before. A load ends in a reading, in unavailable() or silently when cancelled, so late replies
 * cannot overwrite newer ones. The permission flow is a separate polled task that ends by calling
 * refresh(). start() must come first, because without a handler refresh() fetches nothing.
 */
#include "core/services/WeatherService.h"

#include "core/models/FixedPoint.h"
#include "core/services/WebServiceAddress.h"
#include "platform/AppActivation.h"
#include "platform/Workspace.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSettings>
#include <QUrlQuery>

#include <cmath>

namespace kelvo {
namespace {

// 900 s is 15 minutes. This limit is fixed and does not follow Timing::refreshIntervalMs, which
// drives the periodic timer.
constexpr qint64 kReturnIntervalMs = 900 * 1000;
// How long after a successful forecast its theme may still be shown when a later load fails: one
// hour.
constexpr qint64 kLastReadingMs = 3600 * 1000;

// The finite test refuses NaN and infinities; the range ends themselves, such as latitude 90 or
// longitude -180, are accepted.
bool isValidCoordinate(double lat, double lon)
{
    return std::isfinite(lat) && std::isfinite(lon) && lat >= -90.0 && lat <= 90.0 &&
           lon >= -180.0 && lon <= 180.0;
}

// A JSON number with no fraction that fits an int; booleans and fractions are not integers.
std::optional<int> integer(const QJsonValue &value)
{
    if (!value.isDouble()) {
        return std::nullopt;
    }
    const double number = value.toDouble();
    // The range is tested before the cast, since converting a double outside int's range is
    // undefined. 3.0 passes as 3, while 3.5 and 3e10 are refused.
    if (std::trunc(number) != number || number < double(INT_MIN) || number > double(INT_MAX)) {
        return std::nullopt;
    }
    return int(number);
}

// Whether the service answered at all: an error status still carries a body to read.
bool answered(QNetworkReply *reply)
{
    return reply->error() == QNetworkReply::NoError ||
           reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
}

} // namespace

// State of one load, shared by the queued call and the network callbacks that belong to it. A
// replaced task stays alive until its last callback lets go, and its cancelled flag tells that
// callback to do nothing.
struct WeatherService::LoadTask
{
    bool cancelled = false;
    bool done = false;
    // The request now in flight. An IP-based load makes two requests in turn, and the second takes
    // the place of the first here. QPointer turns null once the reply is deleted, so cancelling a
    // finished load touches nothing stale.
    QPointer<QNetworkReply> reply;

    void cancel()
    {
        // Set before abort(), because abort() emits finished() at once and the callback in
        // getJson() must already see the load as cancelled.
        cancelled = true;
        if (reply) {
            reply->abort();
        }
    }
};

// State of one permission request: wait for the app to be active, put the question, then poll for
// the answer. Each pending timer holds the task, so a replaced flow notices its cancelled flag at
// its next step and stops.
struct WeatherService::PermissionTask
{
    enum class Phase { Activation, Ask, Answer };
    bool cancelled = false;
    bool done = false;
    Phase phase = Phase::Activation;
    // Polls made in the current phase; set back to zero when the answer phase begins.
    int count = 0;
};

WeatherService &WeatherService::shared()
{
    // Created on first use and never deleted, so its destructor does not run during static
    // teardown, after the Qt application object may be gone.
    static WeatherService *instance = new WeatherService;
    return *instance;
}

WeatherService::WeatherService(std::unique_ptr<LocationProvider> location, Clock clock,
                               QObject *parent)
    : QObject(parent), m_location(std::move(location)), m_clock(std::move(clock))
{
    if (!m_location) {
        m_location = LocationProvider::createDefault();
    }
    m_network = new QNetworkAccessManager(this);
    m_approximate = QSettings().value(QLatin1String(kIPOptInKey), false).toBool();
    // Taken here so that syncAuthorization() reports only changes that happen after construction.
    m_authorization = m_location->authorizationStatus();

    m_locationTimeout.setSingleShot(true);
    // No fix came in time: load without one, which leads to the IP lookup if the user opted in and
    // to unavailable() if not.
    connect(&m_locationTimeout, &QTimer::timeout, this, [this] { loadWeather(std::nullopt); });

    // The provider's callbacks do no work themselves: each hands it to a later turn of the
    // event loop, as the platform delivers them.
    connect(m_location.get(), &LocationProvider::locationsUpdated, this,
            [this](const QList<LocationFix> &fixes) { onLocations(fixes); });
    connect(m_location.get(), &LocationProvider::locationFailed, this,
            [this] { onLocationFailed(); });
    connect(m_location.get(), &LocationProvider::authorizationChanged, this, [this] {
        QMetaObject::invokeMethod(
            this, [this] { checkOnReturn(); }, Qt::QueuedConnection);
    });
}

WeatherService::~WeatherService()
{
    // The handler goes first, so that nothing set off by the cancelling below can deliver a
    // snapshot to it during destruction.
    m_handler = nullptr;
    if (m_permissionTask) {
        m_permissionTask->cancelled = true;
    }
    cancelLoad();
}

QDateTime WeatherService::now() const
{
    return m_clock ? m_clock() : QDateTime::currentDateTime();
}

// True from the moment loadWeather() creates the task, even before its queued step runs. Waiting
// for a device fix does not count as loading, as no task exists for it yet.
bool WeatherService::isLoading() const
{
    return m_weatherTask && !m_weatherTask->cancelled && !m_weatherTask->done;
}

bool WeatherService::permissionFlowRunning() const
{
    return m_permissionTask && !m_permissionTask->cancelled && !m_permissionTask->done;
}

void WeatherService::start(Handler handler)
{
    // Must be set before refresh(), which returns early without a handler.
    m_handler = std::move(handler);
    refresh();
    // A second start() replaces the timer, so two periodic refreshes never run side by side. The
    // interval is read here, so a setTiming() call made later does not alter the running timer.
    delete m_timer;
    m_timer = new QTimer(this);
    m_timer->setInterval(m_timing.refreshIntervalMs);
    connect(m_timer, &QTimer::timeout, this, &WeatherService::refresh);
    m_timer->start();
}

// Brings the stored authorisation up to date with the provider's. On a change the running load is
// cancelled, since its choice of position rested on the old status; starting a new one is left to
// the caller.
void WeatherService::syncAuthorization()
{
    const LocationAuthorization status = m_location->authorizationStatus();
    if (status == m_authorization) {
        return;
    }
    cancelLoad();
    m_authorization = status;
    emit changed();
}

void WeatherService::cancelLoad()
{
    if (m_weatherTask) {
        m_weatherTask->cancel();
    }
}

void WeatherService::cancelTimeout()
{
    m_locationTimeout.stop();
}

void WeatherService::refresh()
{
    syncAuthorization();
    if (!m_handler) {
        return;
    }
    // Records the attempt, not its success, so a failed fetch also counts toward the 900 seconds
    // in checkOnReturn().
    m_lastRefresh = now();
    cancelTimeout();
    cancelLoad();
    if (m_authorization == LocationAuthorization::Authorized) {
        // The timer covers a provider that never replies. Whichever comes first, a fix, a failure
        // or the timeout, goes through loadWeather(), which stops the timer.
        m_locationTimeout.start(m_timing.locationTimeoutMs);
        m_location->requestLocation();
    } else {
        loadWeather(std::nullopt);
    }
}

void WeatherService::checkOnReturn()
{
    // Read before syncAuthorization(), which overwrites the stored status and would hide the
    // change from the comparison below. If another path has already taken in the new status, the
    // two are equal and no second fetch starts for it.
    const LocationAuthorization before = m_authorization;
    const LocationAuthorization current = m_location->authorizationStatus();
    syncAuthorization();
    if (!m_handler) {
        return;
    }
    if (current != before) {
        refresh();
        return;
    }
    if (!m_lastRefresh.isValid() || m_lastRefresh.msecsTo(now()) >= kReturnIntervalMs) {
        refresh();
    }
}

bool WeatherService::requestLocationPermission()
{
    // The switch below must act on the live status: the user may have changed it in System
    // Settings since the last look.
    syncAuthorization();
    switch (m_authorization) {
    case LocationAuthorization::NotDetermined: {
        auto &activation = AppActivation::shared();
        // The app is made a regular one, activated and given its main window first, because
        // permissionStep() waits for it to be active before asking.
        activation.setPolicy(ActivationPolicy::Regular);
        activation.activate();
        activation.showMainWindow();
        // A new request replaces a flow still polling, so two flows never ask or refresh in
        // parallel.
        if (m_permissionTask) {
            m_permissionTask->cancelled = true;
        }
        auto task = std::make_shared<PermissionTask>();
        m_permissionTask = task;
        QMetaObject::invokeMethod(
            this, [this, task] { permissionStep(task); }, Qt::QueuedConnection);
        break;
    }
    case LocationAuthorization::Denied: {
        const QUrl pane(QString::fromLatin1(kLocationServicesPane));
        return pane.isValid() && Workspace::shared().openUrl(pane);
    }
    case LocationAuthorization::Authorized:
        refresh();
        break;
    // Nothing is opened or asked here, yet the result is true: false is kept for a settings pane
    // that failed to open.
    case LocationAuthorization::Restricted:
        break;
    }
    return true;
}

void WeatherService::sleepThen(const std::shared_ptr<PermissionTask> &task, int ms)
{
    QTimer::singleShot(ms, this, [this, task] { permissionStep(task); });
}

// Runs the flow as far as it can go without waiting, then has sleepThen() call it again. The
// phases fall through: with the app active and the status already decided, one call passes all
// three and refreshes.
void WeatherService::permissionStep(const std::shared_ptr<PermissionTask> &task)
{
    if (task->cancelled) {
        return;
    }
    using Phase = PermissionTask::Phase;
    if (task->phase == Phase::Activation) {
        // The system question shows only over an active app: wait up to about ten seconds.
        if (!AppActivation::shared().isActive() && task->count < m_timing.activationPolls) {
            ++task->count;
            sleepThen(task, m_timing.activationPollMs);
            return;
        }
        task->phase = Phase::Ask;
    }
    if (task->phase == Phase::Ask) {
        // The status may have been decided during the wait, and then no question is needed.
        if (m_location->authorizationStatus() == LocationAuthorization::NotDetermined) {
            m_location->requestWhenInUseAuthorization();
        }
        task->phase = Phase::Answer;
        task->count = 0;
    }
    if (task->count >= m_timing.answerPolls) {
        // No answer after the last wait: a later one still arrives through the authorisation
        // callback, which refreshes.
        task->done = true;
        return;
    }
    if (m_location->authorizationStatus() != LocationAuthorization::NotDetermined) {
        task->done = true;
        refresh();
        return;
    }
    // By default the status is read 120 times, 500 ms apart, so the flow gives up about 60 seconds
    // after asking.
    ++task->count;
    sleepThen(task, m_timing.answerPollMs);
}

void WeatherService::setApproximate(bool approximate)
{
    const bool changedValue = approximate != m_approximate;
    m_approximate = approximate;
    QSettings().setValue(QLatin1String(kIPOptInKey), approximate);
    if (changedValue) {
        emit changed();
    }
    // Needed as well as the cancel inside refresh(), which returns before reaching it when no
    // handler is set.
    cancelLoad();
    refresh();
}

// Starts a load that replaces the current one. The work is queued, so callers return before any
// request is made, and a load replaced in the same turn is dropped by the first check in
// runLoad().
void WeatherService::loadWeather(std::optional<LocationFix> fix)
{
    cancelTimeout();
    cancelLoad();
    auto task = std::make_shared<LoadTask>();
    m_weatherTask = task;
    QMetaObject::invokeMethod(
        this, [this, task, fix] { runLoad(task, fix); }, Qt::QueuedConnection);
}

void WeatherService::runLoad(const std::shared_ptr<LoadTask> &task, std::optional<LocationFix> fix)
{
    if (task->cancelled) {
        return;
    }
    // A valid device fix wins even when the IP opt-in is on. A missing or invalid one leads to the
    // IP service only with that opt-in; otherwise no request is sent.
    if (fix && isValidCoordinate(fix->latitude, fix->longitude)) {
        fetchForecast(task, fix->latitude, fix->longitude, false);
    } else if (m_approximate) {
        lookUpPosition(task);
    } else {
        unavailable(task);
    }
}

void WeatherService::getJson(const std::shared_ptr<LoadTask> &task, const QUrl &url, int timeoutMs,
                             std::function<void(const QJsonDocument &)> use)
{
    QNetworkRequest request(url);
    // Qt aborts the request when no data moves for this long; it is not a cap on the total time.
    request.setTransferTimeout(timeoutMs);
    QNetworkReply *reply = m_network->get(request);
    task->reply = reply;
    connect(reply, &QNetworkReply::finished, this, [this, task, reply, use = std::move(use)] {
        // The reply is released before the early returns, so cancelled and failed loads free it
        // too.
        reply->deleteLater();
        if (task->cancelled) {
            return; // the reply of a load that was replaced or switched off
        }
        if (!answered(reply)) {
            unavailable(task);
            return;
        }
        // A body that is not JSON gives a null document, which the readers refuse, so an HTML
        // error page ends in unavailable().
        use(QJsonDocument::fromJson(reply->readAll()));
    });
}

// First half of an IP-based load. The forecast request continues on the same task, so one cancel
// stops the load in either half.
void WeatherService::lookUpPosition(const std::shared_ptr<LoadTask> &task)
{
    const auto base = WebServiceAddress::base(QLatin1String(kGeolocationAddressKey),
                                              QLatin1String(kGeolocationAddressDefault));
    if (!base) {
        unavailable(task);
        return;
    }
    getJson(task, WebServiceAddress::withPath(*base, QStringLiteral("/json/")),
            m_timing.geolocationTimeoutMs, [this, task](const QJsonDocument &document) {
                const std::optional<LocationFix> position = readPosition(document);
                if (!position) {
                    unavailable(task);
                    return;
                }
                fetchForecast(task, position->latitude, position->longitude, true);
            });
}

void WeatherService::fetchForecast(const std::shared_ptr<LoadTask> &task, double lat, double lon,
                                   bool usedFallback)
{
    const auto base = WebServiceAddress::base(QLatin1String(kForecastAddressKey),
                                              QLatin1String(kForecastAddressDefault));
    if (!base) {
        // A rejected address is a failure the user should see, not a silent stop.
        unavailable(task);
        return;
    }
    QUrl url = WebServiceAddress::withPath(*base, QStringLiteral("/v1/forecast"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("current"),
                       QStringLiteral("weather_code,temperature_2m,is_day"));
    query.addQueryItem(QStringLiteral("timezone"), QStringLiteral("auto"));
    // Rounding keeps the position sent to the service coarse: 52.5237 goes out as 52.52, a step of
    // roughly one kilometre in latitude.
    query.addQueryItem(QStringLiteral("latitude"), formatCoordinate(lat));
    query.addQueryItem(QStringLiteral("longitude"), formatCoordinate(lon));
    url.setQuery(query);

    getJson(task, url, m_timing.forecastTimeoutMs,
            [this, task, usedFallback](const QJsonDocument &document) {
                const std::optional<ForecastReading> reading = readForecast(document);
                if (!reading) {
                    unavailable(task);
                    return;
                }
                const QDateTime at = now();
                m_lastSuccess = at;
                // The month comes from the service's clock, so a replaced clock also decides
                // whether autumn can apply.
                const WeatherTheme theme = mapTheme(reading->code, reading->temperature,
                                                    reading->isDay, at.date().month());
                setLastTheme(theme);
                // Marked done before the handler runs, so isLoading() is already false if the
                // handler asks.
                task->done = true;
                if (m_handler) {
                    m_handler(WeatherSnapshot{theme, reading->isDay,
                                              summary(theme, reading->temperature, usedFallback),
                                              usedFallback, reading->temperature, reading->code});
                }
            });
}

void WeatherService::unavailable(const std::shared_ptr<LoadTask> &task)
{
    // A cancelled load must not report a failure over the result of the one that replaced it.
    if (task->cancelled) {
        return;
    }
    task->done = true;
    const QDateTime at = now();
    const int hour = at.time().hour();
    QString summary;
    // A reading 59 minutes old keeps its theme; at exactly 60 minutes the theme falls back to
    // Clear.
    if (m_lastSuccess.isValid() && m_lastSuccess.msecsTo(at) < kLastReadingMs) {
        summary = QStringLiteral("Weather unavailable · Last reading");
    } else {
        setLastTheme(WeatherTheme::Clear);
        summary = QStringLiteral("Local time only · Weather unavailable");
    }
    if (m_handler) {
        // With no reading the day flag is taken from the local hour: 6:00 to 17:59 is day.
        // Temperature and code stay empty.
        m_handler(WeatherSnapshot{m_lastTheme, hour >= 6 && hour < 18, summary, true, std::nullopt,
                                  std::nullopt});
    }
}

// Emits changed() only for a real change. Both callers set the theme before calling the handler,
// so listeners hear of it ahead of the snapshot.
void WeatherService::setLastTheme(WeatherTheme theme)
{
    if (theme == m_lastTheme) {
        return;
    }
    m_lastTheme = theme;
    emit changed();
}

void WeatherService::onLocations(const QList<LocationFix> &fixes)
{
    if (fixes.isEmpty()) {
        return;
    }
    // Only the last fix of a batch is used. It is copied, because the list is a reference that may
    // be gone when the queued call runs.
    const LocationFix fix = fixes.last();
    QMetaObject::invokeMethod(
        this,
        [this, fix] {
            syncAuthorization();
            // Fixes that arrive while not authorised are ignored.
            if (m_authorization == LocationAuthorization::Authorized && m_handler) {
                loadWeather(fix);
            }
        },
        Qt::QueuedConnection);
}

// Unlike a fix, a failure needs no authorisation test: the load it starts uses no device position.
void WeatherService::onLocationFailed()
{
    QMetaObject::invokeMethod(
        this,
        [this] {
            syncAuthorization();
            if (m_handler) {
                loadWeather(std::nullopt);
            }
        },
        Qt::QueuedConnection);
}

// Listed codes are decided first and ignore the temperature, so code 61 at -5 °C is still Rain and
// code 0 at -10 °C is Clear. The cold rule near the end reaches only codes that neither the switch
// nor the 71 to 77 range has settled.
WeatherTheme WeatherService::mapTheme(int code, std::optional<double> tempC, bool isDay, int month)
{
    Q_UNUSED(isDay);
    switch (code) {
    case 95:
    case 96:
    case 99:
        return WeatherTheme::Storm;
    case 51:
    case 53:
    case 55:
    case 61:
    case 63:
    case 65:
    case 80:
    case 81:
    case 82:
        return WeatherTheme::Rain;
    case 56:
    case 57:
    case 66:
    case 67:
    case 85:
    case 86:
        return WeatherTheme::Winter;
    case 45:
    case 48:
        return WeatherTheme::Cloudy;
    case 0:
        return WeatherTheme::Clear;
    case 3:
        return WeatherTheme::Cloudy;
    case 1:
    case 2: {
        const bool autumnMonth = month >= 9 && month <= 11;
        // Both ends count, so 6.0 and 22.0 °C are autumn. Without a temperature, code 1 stays
        // Clear and code 2 Cloudy even in October.
        if (autumnMonth && tempC && *tempC >= 6.0 && *tempC <= 22.0) {
            return WeatherTheme::Autumn;
        }
        return code == 1 ? WeatherTheme::Clear : WeatherTheme::Cloudy;
    }
    default:
        break;
    }
    if (code >= 71 && code <= 77) {
        return WeatherTheme::Winter;
    }
    // For the remaining codes, code 10 at 3 °C gives Winter, at 5 °C or with no temperature
    // Cloudy.
    if (tempC && (*tempC <= 0.0 || (*tempC <= 4.0 && code >= 2))) {
        return WeatherTheme::Winter;
    }
    return WeatherTheme::Cloudy;
}

WeatherTheme WeatherService::mapTheme(int code, std::optional<double> tempC, bool isDay)
{
    // Uses the system date, as a static method has no access to the service's own clock.
    return mapTheme(code, tempC, isDay, QDate::currentDate().month());
}

QString WeatherService::formatCoordinate(double value)
{
    return fixedPoint(value, 2);
}

QString WeatherService::formatTemperature(double celsius)
{
    return fixedPoint(celsius, 0);
}

std::optional<WeatherService::ForecastReading>
WeatherService::readForecast(const QJsonDocument &document)
{
    // Reading ahead of the checks is harmless: Qt's JSON getters return empty or undefined values
    // for a wrong type, and the test below then refuses the reply.
    const QJsonValue current = document.object().value(QLatin1String("current"));
    const QJsonObject object = current.toObject();
    const auto code = integer(object.value(QLatin1String("weather_code")));
    const auto isDay = integer(object.value(QLatin1String("is_day")));
    if (!document.isObject() || !current.isObject() || !code || !isDay) {
        return std::nullopt;
    }
    ForecastReading reading;
    reading.code = *code;
    reading.isDay = *isDay == 1;
    const QJsonValue t = object.value(QLatin1String("temperature_2m"));
    // A missing or non-numeric temperature does not spoil the reading; the theme then rests on the
    // code and the summary leaves the figure out.
    if (t.isDouble()) {
        reading.temperature = t.toDouble();
    }
    return reading;
}

std::optional<LocationFix> WeatherService::readPosition(const QJsonDocument &document)
{
    const QJsonObject object = document.object();
    const QJsonValue lat = object.value(QLatin1String("latitude"));
    const QJsonValue lon = object.value(QLatin1String("longitude"));
    // Numbers sent as strings, such as "52.5", are refused, not converted.
    if (!document.isObject() || !lat.isDouble() || !lon.isDouble() ||
        !isValidCoordinate(lat.toDouble(), lon.toDouble())) {
        return std::nullopt;
    }
    return LocationFix{lat.toDouble(), lon.toDouble()};
}

// For 17.6 °C from a device fix the line reads "Local weather · 18°C · " followed by the theme's
// display name.
QString WeatherService::summary(WeatherTheme theme, std::optional<double> temperature,
                                bool usedFallback)
{
    QString text = usedFallback ? QStringLiteral("Approximate IP weather · ")
                                : QStringLiteral("Local weather · ");
    if (temperature) {
        text += formatTemperature(*temperature) + QStringLiteral("°C · ");
    }
    return text + WeatherThemes::displayName(theme);
}

} // namespace kelvo
