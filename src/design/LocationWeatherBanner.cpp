#include "design/LocationWeatherBanner.h"

#include "core/services/WeatherService.h"
#include "design/BorderedButton.h"
#include "design/Fonts.h"
#include "design/ThemedLabel.h"
#include "state/AppState.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace kelvo {

LocationWeatherBanner::LocationWeatherBanner(QWidget *parent)
    : LocationWeatherBanner(AppState::shared(), AppState::shared().weather(), parent)
{
}

LocationWeatherBanner::LocationWeatherBanner(AppState &state, WeatherService &weather,
                                             QWidget *parent)
    : KelvoGlassCard(12, parent), m_state(state), m_weather(weather)
{
    auto *content = new QWidget;
    auto *row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->setAlignment(Qt::AlignTop);

    auto *pin = new SymbolLabel(QStringLiteral("location"), QString(), Fonts::system(13),
                                [](const KelvoThemePalette &p) { return p.accent; });
    pin->setObjectName(QStringLiteral("locationBannerSymbol"));
    row->addWidget(pin, 0, Qt::AlignTop);

    auto *lines = new QVBoxLayout;
    lines->setSpacing(4);
    auto *title =
        new ThemedLabel(QStringLiteral("Use your location for local weather and Auto themes."),
                        Fonts::system(12, QFont::DemiBold));
    title->setObjectName(QStringLiteral("locationBannerTitle"));
    title->setWordWrap(true);
    lines->addWidget(title);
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
        m_weather.requestLocationPermission();
    });
    connect(m_dismiss, &QAbstractButton::clicked, this,
            [this] { m_state.setLocationBannerDismissed(true); });
    connect(&state, &AppState::sceneChanged, this,
            [this] { m_summary->setText(m_state.weatherSummary()); });
}

} // namespace kelvo
