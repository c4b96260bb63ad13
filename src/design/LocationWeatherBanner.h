#pragma once

#include "design/KelvoGlassCard.h"

namespace kelvo {

class AppState;
class BorderedButton;
class PlainTextButton;
class ThemedLabel;
class WeatherService;

// The invitation to allow location for local weather and the automatic themes. Either button
// hides it for good (the "locationBannerDismissed" setting); "Enable Location" then lets the
// weather service ask, open the Location Services pane or refresh.
class LocationWeatherBanner : public KelvoGlassCard
{
    Q_OBJECT
public:
    explicit LocationWeatherBanner(QWidget *parent = nullptr);
    LocationWeatherBanner(AppState &state, WeatherService &weather, QWidget *parent = nullptr);

    ThemedLabel *summaryLabel() const { return m_summary; }
    BorderedButton *enableButton() const { return m_enable; }
    PlainTextButton *dismissButton() const { return m_dismiss; }

private:
    AppState &m_state;
    WeatherService &m_weather;
    ThemedLabel *m_summary;
    BorderedButton *m_enable;
    PlainTextButton *m_dismiss;
};

} // namespace kelvo
