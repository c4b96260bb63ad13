#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <memory>

class QGeoPositionInfoSource;

namespace kelvo {

// Whether the user lets Kelvo use the device location. Only Authorized allows it.
enum class LocationAuthorization {
    NotDetermined = 0,
    Restricted = 1,
    Denied = 2,
    Authorized = 3,
};

struct LocationFix
{
    double latitude = 0;
    double longitude = 0;
};

// The device location for the weather: the authorisation status and its request, and one-shot
// location requests whose answers come back through the signals.
class LocationProvider : public QObject
{
    Q_OBJECT
public:
    // The provider of this machine.
    static std::unique_ptr<LocationProvider> createDefault();

    virtual LocationAuthorization authorizationStatus() const = 0;
    // Asks the user once, while the status is not determined; the answer arrives as
    // authorizationChanged().
    virtual void requestWhenInUseAuthorization() = 0;
    // One fix, about a kilometre accurate: locationsUpdated() or locationFailed().
    virtual void requestLocation() = 0;

signals:
    void locationsUpdated(const QList<kelvo::LocationFix> &fixes);
    void locationFailed(const QString &reason);
    void authorizationChanged();

protected:
    using QObject::QObject;
};

// Linux: Qt Positioning's default source (GeoClue where it runs). Without any position source
// the location service is unavailable and the status is Restricted. The first successful
// answer counts as the user's permission, a refusal of the system's location service as a
// denial; both are remembered like the system remembers them elsewhere.
class PositioningLocationProvider : public LocationProvider
{
    Q_OBJECT
public:
    static constexpr const char *kStatusKey = "kelvo.locationAuthorization";

    // The question may wait for a desktop permission dialog; a fix comes within the weather
    // service's own twelve seconds. Tests shorten both.
    explicit PositioningLocationProvider(int questionTimeoutMs = 55000, int fixTimeoutMs = 11000);
    ~PositioningLocationProvider() override;

    LocationAuthorization authorizationStatus() const override { return m_status; }
    void requestWhenInUseAuthorization() override;
    void requestLocation() override;

private:
    enum class Pending { None, Question, Fix };

    bool ensureSource();
    // One request at a time: the source ignores a second while one runs, and one answer
    // serves both the question and a fix.
    void startRequest(int timeoutMs);
    void setStatus(LocationAuthorization status, bool remember);
    void onPosition(double latitude, double longitude);
    void onError(int error);

    LocationAuthorization m_status = LocationAuthorization::NotDetermined;
    QGeoPositionInfoSource *m_source = nullptr;
    int m_questionTimeoutMs;
    int m_fixTimeoutMs;
    bool m_requestRunning = false;
    bool m_question = false;
    bool m_fix = false;
};

} // namespace kelvo
