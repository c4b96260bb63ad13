#pragma once

#include <QWidget>

namespace kelvo {

class BorderedButton;
class SymbolLabel;
class WeatherService;

// Location for the weather: a confirmation when allowed, a note when restricted, else a button
// that lets the weather service ask, open the Location Services pane or refresh.
class LocationPermissionAction : public QWidget
{
    Q_OBJECT
public:
    explicit LocationPermissionAction(WeatherService &weather, QWidget *parent = nullptr);

    SymbolLabel *statusLabel() const { return m_label; }
    BorderedButton *button() const { return m_button; }

private:
    void refresh();

    WeatherService &m_weather;
    SymbolLabel *m_label;
    BorderedButton *m_button;
};

} // namespace kelvo
