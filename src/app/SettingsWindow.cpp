/*
 * Places the settings screen over an animated weather backdrop and hands the backdrop a new
 * palette, theme and day flag whenever the scene changes.
 */
#include "app/SettingsWindow.h"

#include "design/AtmosphereBackground.h"
#include "design/LayerCacheEffect.h"
#include "features/settings/SettingsScreen.h"
#include "state/AppState.h"

#include <QVBoxLayout>

namespace kelvo {

SettingsWindow::SettingsWindow(AppState &state) : QWidget(nullptr), m_state(state)
{
    setObjectName(QString::fromLatin1(kIdentifier));
    setWindowTitle(QStringLiteral("Settings"));
    setMinimumSize(520, 420);
    resize(640, 520);

    m_backdrop = new AtmosphereBackground(&state.renderGate(), this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(28, 24, 28, 20);
    m_screen = SettingsScreen::build(state, this);
    column->addWidget(m_screen);
    // The backdrop is not in the column layout: it lies beneath the screen and gets its size from
    // resizeEvent.
    m_backdrop->lower();
    // The screen keeps its picture between the backdrop's frames.
    new LayerCacheEffect(m_screen);

    connect(&state, &AppState::sceneChanged, this, &SettingsWindow::applyScene);
    // The signal covers later changes only, so the present scene is applied once by hand.
    applyScene();
}

void SettingsWindow::applyScene()
{
    const WeatherTheme theme = m_state.resolvedTheme();
    const bool isDay = m_state.isDaytime();
    m_backdrop->setScene(KelvoThemePalette::palette(theme, isDay), theme, isDay);
}

void SettingsWindow::resizeEvent(QResizeEvent *)
{
    // Covers the whole window, including the margins the layout leaves around the screen.
    m_backdrop->setGeometry(rect());
}

} // namespace kelvo
