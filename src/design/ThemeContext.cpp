#include "design/ThemeContext.h"

namespace kelvo {

ThemeContext &ThemeContext::shared()
{
    static ThemeContext *instance = new ThemeContext;
    return *instance;
}

void ThemeContext::set(WeatherTheme theme, bool isDay)
{
    if (theme == m_theme && isDay == m_isDay)
        return;
    m_theme = theme;
    m_isDay = isDay;
    emit changed();
}

} // namespace kelvo
