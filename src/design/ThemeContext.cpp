/*
 * Holds the current theme and daytime flag and emits changed() only when one of them differs;
 * shared() follows the application's state before handing the context out.
 */
#include "design/ThemeContext.h"

#include "state/AppState.h"

namespace kelvo {

ThemeContext &ThemeContext::shared()
{
    static ThemeContext *instance = [] {
        auto *context = new ThemeContext;
        context->follow(AppState::shared());
        return context;
    }();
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

void ThemeContext::follow(AppState &state)
{
    // Drops the earlier source first, so only one state drives the context; on the first call
    // there is nothing to disconnect.
    disconnect(m_follow);
    m_follow = connect(&state, &AppState::sceneChanged, this,
                       [this, &state] { set(state.resolvedTheme(), state.isDaytime()); });
    set(state.resolvedTheme(), state.isDaytime());
}

} // namespace kelvo
