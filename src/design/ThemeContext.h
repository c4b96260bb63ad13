#pragma once

#include "core/models/WeatherTheme.h"
#include "design/KelvoThemePalette.h"

#include <QObject>

namespace kelvo {

// The weather theme and time of day every themed view draws in. Views ask for palette() each
// time they paint and repaint on changed(), so the whole interface recolours at once.
class ThemeContext : public QObject
{
    Q_OBJECT
public:
    static ThemeContext &shared();

    WeatherTheme theme() const { return m_theme; }
    bool isDay() const { return m_isDay; }
    KelvoThemePalette palette() const { return KelvoThemePalette::palette(m_theme, m_isDay); }

    void set(WeatherTheme theme, bool isDay);

signals:
    void changed();

private:
    ThemeContext() = default;
    WeatherTheme m_theme = WeatherTheme::Clear;
    bool m_isDay = true;
};

} // namespace kelvo
