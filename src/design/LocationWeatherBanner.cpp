/*
 * Builds a card that invites the user to allow location, and follows the answer once Enable
 * Location is pressed. That click stores the dismissal, marks an answer as awaited and makes the
 * request; followAnswer() then runs at once and on each change of the weather service until the
 * authorization is settled. A restricted result switches the card to its unavailable wording
 * through setUnavailable(), and Dismiss switches it back. The card does not hide itself here: it
 * writes the setting and emits unavailableChanged().
 */
#include "design/LocationWeatherBanner.h"

#include "core/services/WeatherService.h"
#include "design/BorderedButton.h"
#include "design/Fonts.h"
#include "design/ThemedLabel.h"
#include "design/WarningAlert.h"
#include "state/AppState.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace kelvo {

LocationWeatherBanner::LocationWeatherBanner(QWidget *parent)
    : LocationWeatherBanner(AppState::shared(), AppState::shared().weather(), parent)
{
}

// Both references are kept, so the state and the service must outlive the banner.
LocationWeatherBanner::LocationWeatherBanner(AppState &state, WeatherService &weather,
                                             QWidget *parent)
    : KelvoGlassCard(12, parent), m_state(state), m_weather(weather)
{
    auto *content = new QWidget;
    auto *row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->setAlignment(Qt::AlignTop);

    m_pin = new SymbolLabel(QStringLiteral("location"), QString(), Fonts::system(13),
                            [](const KelvoThemePalette &p) { return p.accent; });
    m_pin->setObjectName(QStringLiteral("locationBannerSymbol"));
    row->addWidget(m_pin, 0, Qt::AlignTop);

    auto *lines = new QVBoxLayout;
    lines->setSpacing(4);
    m_title =
        new ThemedLabel(QStringLiteral("Use your location for local weather and Auto themes."),
                        Fonts::system(12, QFont::DemiBold));
    m_title->setObjectName(QStringLiteral("locationBannerTitle"));
    m_title->setWordWrap(true);
    lines->addWidget(m_title);
    m_summary =
        new ThemedLabel(state.weatherSummary(), Fonts::system(11), &ThemedLabel::secondaryInk);
    m_summary->setObjectName(QStringLiteral("locationBannerSummary"));
    m_summary->setWordWrap(true);
    lines->addWidget(m_summary);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    m_enable =
        new BorderedButton(QStringLiteral("Enable Location"), QString(),
                           BorderedButton::Style::Prominent, BorderedButton::ControlSize::Small);
    m_enable->setObjectName(QStringLiteral("locationBannerEnable"));
    m_dismiss = new PlainTextButton(QStringLiteral("Dismiss"), Fonts::system(11, QFont::Medium),
                                    PlainTextButton::Ink::Secondary);
    m_dismiss->setObjectName(QStringLiteral("locationBannerDismiss"));
    buttons->addWidget(m_enable, 0, Qt::AlignVCenter);
    buttons->addWidget(m_dismiss, 0, Qt::AlignVCenter);
    buttons->addStretch(1);
    lines->addLayout(buttons);
    row->addLayout(lines, 1);
    setContent(content);

    connect(m_enable, &QAbstractButton::clicked, this, [this] {
        // Hidden for good before the question, so a refusal leaves no banner behind.
        m_state.setLocationBannerDismissed(true);
        // Set before the request, so that a changed signal sent while the request is still running
        // is already followed.
        m_awaitingAnswer = true;
        if (!m_weather.requestLocationPermission()) {
            WarningAlert::showNotice(WarningAlert::couldNotOpen(QString::fromLatin1(
                                         WeatherService::kLocationServicesPane)),
                                     QString(), this);
        }
        // An authorization that is settled already may bring no further signal, so it is looked at
        // here too: when restricted, the card changes within the click.
        followAnswer();
    });
    connect(m_dismiss, &QAbstractButton::clicked, this, [this] {
        m_state.setLocationBannerDismissed(true);
        // With the wait ended, a late restricted answer can no longer bring the unavailable
        // wording back.
        m_awaitingAnswer = false;
        setUnavailable(false);
    });
    connect(&weather, &WeatherService::changed, this, &LocationWeatherBanner::followAnswer);
    connect(&state, &AppState::sceneChanged, this,
            [this] { m_summary->setText(m_state.weatherSummary()); });
}

void LocationWeatherBanner::followAnswer()
{
    // Without a pending click on Enable Location, a change in the service leaves the banner as it
    // is.
    if (!m_awaitingAnswer) {
        return;
    }
    switch (m_weather.authorization()) {
    // The wait stays on, so the next changed signal is looked at again.
    case LocationAuthorization::NotDetermined:
        return; // still asking
    case LocationAuthorization::Restricted:
        // Nothing on this computer can tell where it is: say so rather than vanish.
        m_awaitingAnswer = false;
        setUnavailable(true);
        return;
    case LocationAuthorization::Denied:
    case LocationAuthorization::Authorized:
        // The click has already stored the dismissal, so either answer just ends the wait.
        m_awaitingAnswer = false;
        return;
    }
}

void LocationWeatherBanner::setUnavailable(bool unavailable)
{
    // Dismiss calls this whatever the state, so the check keeps the signal to real changes.
    if (unavailable == m_unavailable) {
        return;
    }
    m_unavailable = unavailable;
    m_pin->setSymbol(unavailable ? QStringLiteral("location.slash") : QStringLiteral("location"));
    m_title->setText(unavailable
                         ? QString::fromUtf8(kUnavailableTitle)
                         : QStringLiteral("Use your location for local weather and Auto themes."));
    // While unavailable there is nothing to enable, and Dismiss is the button that remains.
    m_enable->setVisible(!unavailable);
    // Sent last, so a slot that reads showsUnavailable() or the labels finds the new state.
    emit unavailableChanged();
}

} // namespace kelvo
