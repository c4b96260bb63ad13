/*
 * Turns one-shot requests to a Qt Positioning source into a permission status and location fixes.
 * A question about permission and a wish for a fix each set their own flag, then share
 * startRequest(), which keeps at most one request running. The answer, a position or an error,
 * ends that request and settles whichever flags are set. Authorized and Denied are kept in
 * QSettings, while Restricted is never stored.
 */
#include "platform/LocationProvider.h"

#include <QGeoPositionInfoSource>
#include <QSettings>

namespace kelvo {
std::unique_ptr<LocationProvider> LocationProvider::createDefault()
{
    return std::make_unique<PositioningLocationProvider>();
}

PositioningLocationProvider::PositioningLocationProvider(int questionTimeoutMs, int fixTimeoutMs)
    : m_questionTimeoutMs(questionTimeoutMs), m_fixTimeoutMs(fixTimeoutMs)
{
    if (QGeoPositionInfoSource::availableSources().isEmpty()) {
        m_status = LocationAuthorization::Restricted;
        return;
    }
    // Only the two remembered answers count: 3 restores Authorized and 2 Denied. Any other number
    // leaves NotDetermined, so the question can still be asked.
    const int stored = QSettings().value(QLatin1String(kStatusKey), 0).toInt();
    if (stored == int(LocationAuthorization::Authorized) ||
        stored == int(LocationAuthorization::Denied)) {
        m_status = LocationAuthorization(stored);
    }
}

PositioningLocationProvider::~PositioningLocationProvider() = default;

bool PositioningLocationProvider::ensureSource()
{
    if (m_source) {
        return true;
    }
    // Made on first use: creating a source may reach for the system bus.
    m_source = QGeoPositionInfoSource::createDefaultSource(this);
    // m_source stays null after a failure, so the next request tries to create it again.
    if (!m_source) {
        return false;
    }
    m_source->setPreferredPositioningMethods(QGeoPositionInfoSource::AllPositioningMethods);
    connect(m_source, &QGeoPositionInfoSource::positionUpdated, this,
            [this](const QGeoPositionInfo &info) {
                const QGeoCoordinate c = info.coordinate();
                onPosition(c.latitude(), c.longitude());
            });
    connect(m_source, &QGeoPositionInfoSource::errorOccurred, this,
            [this](QGeoPositionInfoSource::Error error) { onError(int(error)); });
    return true;
}

void PositioningLocationProvider::setStatus(LocationAuthorization status, bool remember)
{
    // Stored before the comparison, so the setting is written even when the status stays the same;
    // the signal follows only a real change.
    if (remember) {
        QSettings().setValue(QLatin1String(kStatusKey), int(status));
    }
    if (status == m_status) {
        return;
    }
    m_status = status;
    emit authorizationChanged();
}

void PositioningLocationProvider::requestWhenInUseAuthorization()
{
    if (m_status != LocationAuthorization::NotDetermined || m_question) {
        return;
    }
    if (!ensureSource()) {
        setStatus(LocationAuthorization::Restricted, false);
        return;
    }
    m_question = true;
    startRequest(m_questionTimeoutMs);
}

void PositioningLocationProvider::requestLocation()
{
    if (!ensureSource()) {
        emit locationFailed(QStringLiteral("The location service is unavailable."));
        return;
    }
    m_fix = true;
    startRequest(m_fixTimeoutMs);
}

void PositioningLocationProvider::startRequest(int timeoutMs)
{
    // A running request keeps its own timeout, and its answer also serves the flag just set by the
    // caller.
    if (m_requestRunning) {
        return;
    }
    m_requestRunning = true;
    m_source->requestUpdate(timeoutMs);
}

void PositioningLocationProvider::onPosition(double latitude, double longitude)
{
    // Cleared before any signal goes out, so a slot that asks for another location can start a new
    // request.
    m_requestRunning = false;
    if (m_question) {
        m_question = false;
        setStatus(LocationAuthorization::Authorized, true);
    }
    if (m_fix) {
        m_fix = false;
        emit locationsUpdated({LocationFix{latitude, longitude}});
    }
}

void PositioningLocationProvider::onError(int error)
{
    m_requestRunning = false;
    const bool refused = error == QGeoPositionInfoSource::AccessError;
    if (m_question) {
        m_question = false;
        if (refused) {
            setStatus(LocationAuthorization::Denied, true);
        } else {
            // No answer from a working service: unavailable for this session only.
            setStatus(LocationAuthorization::Restricted, false);
        }
    } else if (refused && m_status == LocationAuthorization::Authorized) {
        // A refusal during a plain fix withdraws an earlier permission. Other errors, such as a
        // timeout, leave the status alone and only fail the fix.
        setStatus(LocationAuthorization::Denied, true);
    }
    if (m_fix) {
        m_fix = false;
        emit locationFailed(refused ? QStringLiteral("Location access was refused.")
                                    : QStringLiteral("No location fix."));
    }
}

} // namespace kelvo
