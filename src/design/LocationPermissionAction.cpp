/*
 * Shows the weather service's location authorization as either a status label or a button, one at
 * a time. refresh() chooses between them from the service's current answer, once at construction
 * and again on each changed signal. A click therefore does not update the widget itself but leaves
 * that to the signal.
 */
#include "design/LocationPermissionAction.h"

#include "core/services/WeatherService.h"
#include "design/BorderedButton.h"
#include "design/TextStyle.h"
#include "design/ThemedLabel.h"
#include "design/WarningAlert.h"

#include <QHBoxLayout>

namespace kelvo {

LocationPermissionAction::LocationPermissionAction(WeatherService &weather, QWidget *parent)
    : QWidget(parent), m_weather(weather)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    m_label = new SymbolLabel(QString(), QString(), TextStyle::body());
    m_label->setObjectName(QStringLiteral("locationStatus"));
    m_button = new BorderedButton(QStringLiteral("Enable Location"));
    m_button->setObjectName(QStringLiteral("locationButton"));
    row->addWidget(m_label);
    row->addWidget(m_button);
    connect(m_button, &QAbstractButton::clicked, this, [this] {
        // The notice is only for a false result; after a true one nothing more happens here.
        if (!m_weather.requestLocationPermission()) {
            WarningAlert::showNotice(WarningAlert::couldNotOpen(QString::fromLatin1(
                                         WeatherService::kLocationServicesPane)),
                                     QString(), this);
        }
    });
    // The service is kept by reference, so it must outlive this widget.
    connect(&weather, &WeatherService::changed, this, &LocationPermissionAction::refresh);
    refresh();
}

void LocationPermissionAction::refresh()
{
    switch (m_weather.authorization()) {
    case LocationAuthorization::Authorized:
        m_label->setSymbol(QStringLiteral("location.fill"));
        m_label->setText(QStringLiteral("Location enabled"));
        break;
    case LocationAuthorization::Restricted:
        m_label->setSymbol(QStringLiteral("location.slash"));
        m_label->setText(QStringLiteral("Location restricted"));
        break;
    case LocationAuthorization::Denied:
        // Only the title differs from the undetermined case: the same click handler serves both.
        m_button->setTitle(QStringLiteral("Open Location Settings"));
        break;
    case LocationAuthorization::NotDetermined:
        m_button->setTitle(QStringLiteral("Enable Location"));
        break;
    }
    const bool settled = m_weather.authorization() == LocationAuthorization::Authorized ||
                         m_weather.authorization() == LocationAuthorization::Restricted;
    // The switch above has prepared the half that is shown; the hidden half may keep an older text
    // until its turn comes.
    m_label->setVisible(settled);
    m_button->setVisible(!settled);
}

} // namespace kelvo
