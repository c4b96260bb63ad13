#include "support/Goal.h"

#include "design/AtmosphereBackground.h"

#include <QImage>
#include <QTimeZone>

namespace {

using kelvo::WeatherTheme;

constexpr QSize kWindow(1180, 760);

kelvo::WeatherTheme theme(const benchmark::State &state)
{
    return kelvo::WeatherThemes::allCases[std::size_t(state.range(0))];
}

// One weather frame of the backdrop at the main window's size into an image, the landscape
// already drawn: what every tick of the animation costs.
void BackdropFrame(benchmark::State &state)
{
    const WeatherTheme w = theme(state);
    const bool day = state.range(1) != 0;
    kelvo::AtmosphereBackground view;
    view.resize(kWindow);
    view.setScene(kelvo::KelvoThemePalette::palette(w, day), w, day);
    QDateTime now(QDate(2026, 3, 1), QTime(12, 0), QTimeZone::utc());
    QImage image(kWindow, QImage::Format_ARGB32_Premultiplied);
    view.render(&image);
    for (auto _ : state) {
        now = now.addMSecs(56);
        view.setClock([now] { return now; });
        view.render(&image);
    }
    const QString scene = kelvo::WeatherThemes::rawValue(w) + (day ? " day" : " night");
    kelvo::bench::goal(state, "≤ 1 ms (" + scene.toStdString() + ")");
}

// One step of a live resize: the size changes and the frame is drawn again.
void BackdropResizeStep(benchmark::State &state)
{
    const WeatherTheme w = theme(state);
    kelvo::AtmosphereBackground view;
    view.resize(kWindow);
    view.setScene(kelvo::KelvoThemePalette::palette(w, true), w, true);
    QImage image(kWindow + QSize(40, 40), QImage::Format_ARGB32_Premultiplied);
    view.render(&image);
    int step = 0;
    for (auto _ : state) {
        view.resize(kWindow + QSize(step % 40, step % 40));
        ++step;
        view.render(&image);
    }
    kelvo::bench::goal(state, kelvo::WeatherThemes::rawValue(w).toStdString() +
                                  ": ≤ 2 ms, the landscape not drawn again");
}

} // namespace

BENCHMARK(BackdropFrame)->ArgsProduct({{0, 1, 2, 3, 4, 5}, {1, 0}})->Unit(benchmark::kMillisecond);
BENCHMARK(BackdropResizeStep)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);
