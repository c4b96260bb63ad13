#pragma once

#include "core/models/WeatherTheme.h"
#include "design/KelvoThemePalette.h"

#include <QObject>

namespace kelvo {

class AppState;

// The weather theme and time of day every themed view draws in: AppState's theme in effect and
// daytime flag. Views ask for palette() each time they paint and repaint on changed(), so the
// whole interface recolours at once.
class ThemeContext : public QObject
{
    Q_OBJECT
public:
    static ThemeContext &shared();

    WeatherTheme theme() const { return m_theme; }
    bool isDay() const { return m_isDay; }
    KelvoThemePalette palette() const { return KelvoThemePalette::palette(m_theme, m_isDay); }

    void set(WeatherTheme theme, bool isDay);
    // Takes the theme from `state` now and whenever its scene changes (the shared context
    // follows AppState::shared()).
    void follow(AppState &state);

signals:
    void changed();

private:
    ThemeContext() = default;
    WeatherTheme m_theme = WeatherTheme::Clear;
    bool m_isDay = true;
    QMetaObject::Connection m_follow;
};

} // namespace kelvo
