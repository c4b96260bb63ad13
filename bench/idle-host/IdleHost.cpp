// The main window's content as Kelvo shows it, opened on the tab and theme given
// ("idle-host sweep storm"), so bench/idle-cost.sh can measure tabs and themes Kelvo does not
// start on.
#include "app/ContentView.h"
#include "core/models/WeatherTheme.h"
#include "state/AppState.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kelvo"));
    QApplication::setOrganizationName(QStringLiteral("Kelvo"));
    const QStringList args = QApplication::arguments();
    const auto tab = kelvo::AppState::tabFromRawValue(args.value(1, QStringLiteral("pulse")));
    const auto theme = kelvo::WeatherThemes::fromRawValue(args.value(2, QStringLiteral("clear")));
    if (!tab || !theme) {
        std::fprintf(stderr, "usage: idle-host TAB THEME (\"sweep storm\")\n");
        return 2;
    }
    kelvo::AppState &state = kelvo::AppState::shared();
    state.refreshMole();
    state.setManualTheme(*theme);
    kelvo::ContentView window;
    window.resize(1180, 760);
    window.show();
    state.setSelectedTab(*tab);
    return app.exec();
}
