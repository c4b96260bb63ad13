#pragma once

#include "design/KelvoGlassCard.h"

namespace kelvo {

class AppState;
class BorderedButton;
class PlainTextButton;
class SymbolLabel;
class ThemedLabel;
class WeatherService;

// The invitation to allow location for local weather and the automatic themes. Either button
// hides it for good (the "locationBannerDismissed" setting); "Enable Location" then lets the
// weather service ask, open the Location Services pane or refresh. When the request finds no
// location service at all, the banner stays to say so until it is dismissed.
class LocationWeatherBanner : public KelvoGlassCard
{
    Q_OBJECT
public:
    static constexpr const char *kUnavailableTitle =
        "Location is unavailable: no location service answered on this computer.";

    explicit LocationWeatherBanner(QWidget *parent = nullptr);
    LocationWeatherBanner(AppState &state, WeatherService &weather, QWidget *parent = nullptr);

    // The request found no location service; the banner shows that until dismissed.
    bool showsUnavailable() const { return m_unavailable; }

    SymbolLabel *symbolLabel() const { return m_pin; }
    ThemedLabel *titleLabel() const { return m_title; }
    ThemedLabel *summaryLabel() const { return m_summary; }
    BorderedButton *enableButton() const { return m_enable; }
    PlainTextButton *dismissButton() const { return m_dismiss; }

signals:
    void unavailableChanged();

private:
    void followAnswer();
    void setUnavailable(bool unavailable);

    AppState &m_state;
    WeatherService &m_weather;
    bool m_awaitingAnswer = false;
    bool m_unavailable = false;
    SymbolLabel *m_pin;
    ThemedLabel *m_title;
    ThemedLabel *m_summary;
    BorderedButton *m_enable;
    PlainTextButton *m_dismiss;
};

} // namespace kelvo
