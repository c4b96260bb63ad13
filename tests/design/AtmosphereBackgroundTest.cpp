/*
 * Runs the animated weather backdrop with a clock moved by hand and a fake low-power source, then
 * checks when it ticks, what time it paints and what pixels come out. A test shows a scene,
 * changes the gate, the accessibility overrides, the window or the clock, and reads the result
 * back from the widget. A change made with setAppActive is followed by recompute before its effect
 * is checked. The overrides sit in a shared object, so teardown clears them for the next test.
 */
#include "Grab.h"
#include "Showcase.h"

#include "design/AtmosphereBackground.h"
#include "platform/Accessibility.h"
#include "support/AsyncWait.h"

#include <QPainter>
#include <QTest>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

using namespace kelvo;

namespace {

// Members are destroyed in reverse order: the view goes before the gate it points to, and the gate
// before its power source. The clock lambda reads now through this, so a test moves time by
// assigning now.
class Backdrop : public ::testing::Test
{
protected:
    void SetUp() override
    {
        view = std::make_unique<AtmosphereBackground>(&gate);
        view->resize(480, 320);
        // A clock the test moves by hand.
        view->setClock([this] { return now; });
    }
    void TearDown() override { Accessibility::shared().clearOverrides(); }

    // The scene is set before the window appears, so the first frame already has the wanted
    // weather. The size is left alone and stays as the test last set it.
    void show(WeatherTheme w, bool day = true)
    {
        view->setScene(KelvoThemePalette::palette(w, day), w, day);
        view->show();
        // The weather runs only on a window the window system shows.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    }

    // About 7.94e8 seconds after the start of 2001, which is why the tests can take a frame time
    // above 7e8 as proof that the real clock is in use.
    QDateTime now = QDateTime(QDate(2026, 3, 1), QTime(12, 0), QTimeZone::utc());
    test::FakeLowPower power;
    KelvoRenderGate gate{&power};
    std::unique_ptr<AtmosphereBackground> view;
};

} // namespace

TEST_F(Backdrop, FrameIntervalFollowsWeatherAndLowPower)
{
    const struct
    {
        WeatherTheme weather;
        // Milliseconds between frames at normal power: 125 is 1/8 s, and 56 is 1/18 s (55.6 ms)
        // rounded.
        int normal;
    } rows[] = {{WeatherTheme::Clear, 125}, {WeatherTheme::Cloudy, 125}, {WeatherTheme::Rain, 56},
                {WeatherTheme::Winter, 56}, {WeatherTheme::Autumn, 56},  {WeatherTheme::Storm, 56}};
    for (const auto &row : rows) {
        // The row before left low power on, so it is switched off before the normal interval is
        // read.
        power.set(false);
        show(row.weather);
        EXPECT_TRUE(view->isAnimating());
        EXPECT_EQ(view->frameIntervalMs(), row.normal);
        power.set(true);
        EXPECT_TRUE(gate.conservePower());
        // Low power slows each of these weathers to four frames a second but does not stop them.
        EXPECT_EQ(view->frameIntervalMs(), 250);
        EXPECT_TRUE(view->isAnimating());
    }
}

TEST_F(Backdrop, AdvancesWithTheClockWhileAnimating)
{
    show(WeatherTheme::Rain);
    const double first = view->frameTime();
    EXPECT_GT(first, 7e8); // seconds since 2001
    now = now.addMSecs(500);
    // Read before the wait, so that the last check needs a paint that came after this point.
    const int painted = view->framesPainted();
    ASSERT_TRUE(test::waitUntil([&] { return view->frameTime() > first; }, 2000));
    // The clock stands still between assignments, so the step is 0.5 s however long the wait took.
    // Doubles of this size lie about 1.2e-7 apart, hence the tolerance of 1e-6.
    EXPECT_NEAR(view->frameTime() - first, 0.5, 1e-6);
    ASSERT_TRUE(test::waitUntil([&] { return view->framesPainted() > painted; }, 2000));
}

TEST_F(Backdrop, PausesWhileTheAppIsInactiveAndKeepsItsLastFrame)
{
    show(WeatherTheme::Winter);
    gate.setAppActive(false);
    gate.recompute();
    EXPECT_FALSE(gate.atmosphereEnabled());
    EXPECT_FALSE(view->isAnimating());
    const double frozen = view->frameTime();
    now = now.addSecs(5);
    // Longer than two 56 ms frame intervals, so a timer still running would have moved the frame
    // time.
    QTest::qWait(150);
    EXPECT_EQ(view->frameTime(), frozen);

    gate.setAppActive(true);
    gate.recompute();
    EXPECT_TRUE(view->isAnimating());
    // On waking, the frame jumps straight to the clock's time. The five seconds are neither
    // replayed nor cut out, and no wait is needed to see them.
    EXPECT_NEAR(view->frameTime() - frozen, 5, 1e-6);
}

TEST_F(Backdrop, StandsStillAtTimeZeroUnderReduceMotion)
{
    show(WeatherTheme::Storm, false);
    Accessibility::shared().setOverride(Accessibility::Setting::ReduceMotion, true);
    EXPECT_FALSE(view->isAnimating());
    EXPECT_EQ(view->frameTime(), 0);
    now = now.addSecs(3);
    // Longer than one 56 ms storm interval, so a tick would show up as a frame time other than 0.
    QTest::qWait(100);
    EXPECT_EQ(view->frameTime(), 0);
    // Coming back from the inactive state changes nothing while motion stays reduced.
    gate.setAppActive(false);
    gate.recompute();
    gate.setAppActive(true);
    gate.recompute();
    EXPECT_FALSE(view->isAnimating());
    EXPECT_EQ(view->frameTime(), 0);

    Accessibility::shared().setOverride(Accessibility::Setting::ReduceMotion, false);
    EXPECT_TRUE(view->isAnimating());
    // With motion allowed again the time comes from the clock at once and does not count up from
    // 0.
    EXPECT_GT(view->frameTime(), 7e8);
}

TEST_F(Backdrop, HiddenBackdropDoesNotTick)
{
    show(WeatherTheme::Cloudy);
    view->hide();
    EXPECT_FALSE(view->isAnimating());
    view->show();
    // Hiding takes effect at once, but showing again is waited for, as the window system may
    // expose the window later.
    EXPECT_TRUE(test::waitUntil([&] { return view->isAnimating(); }));
}

TEST_F(Backdrop, MinimisedWindowDoesNotTick)
{
    QWidget window;
    window.resize(480, 320);
    // The window owns this backdrop and deletes it at the end of the test, while the fixture's
    // gate is still alive.
    auto *inside = new AtmosphereBackground(&gate, &window);
    inside->setScene(KelvoThemePalette::palette(WeatherTheme::Rain, true), WeatherTheme::Rain,
                     true);
    inside->resize(window.size());
    window.show();
    ASSERT_TRUE(test::waitUntil([&] { return inside->isAnimating(); }));
    window.showMinimized();
    EXPECT_FALSE(inside->isAnimating());
    // Coming back to the app does not wake a minimised window's weather.
    gate.setAppActive(false);
    gate.recompute();
    gate.setAppActive(true);
    gate.recompute();
    EXPECT_FALSE(inside->isAnimating());
    const int painted = inside->framesPainted();
    // Room for three rain frames at 56 ms, so an unchanged paint count means that the timer is
    // really stopped.
    QTest::qWait(200);
    EXPECT_EQ(inside->framesPainted(), painted);
    window.showNormal();
    EXPECT_TRUE(test::waitUntil([&] { return inside->isAnimating(); }));
}

TEST_F(Backdrop, EmptySizePaintsNothingAndDoesNotFail)
{
    show(WeatherTheme::Autumn);
    view->resize(0, 0);
    view->repaint();
    EXPECT_TRUE(view->grab().isNull() || view->grab().size().isEmpty());
}

TEST_F(Backdrop, GrabsDayAndNight)
{
    view->resize(960, 640);
    for (const auto &[w, day] : {std::pair{WeatherTheme::Cloudy, true},
                                 {WeatherTheme::Rain, false},
                                 {WeatherTheme::Autumn, false}}) {
        show(w, day);
        EXPECT_TRUE(
            test::saveGrab(*view, QStringLiteral("atmosphere-%1-%2")
                                      .arg(WeatherThemes::rawValue(w),
                                           day ? QStringLiteral("day") : QStringLiteral("night"))));
    }
}

TEST_F(Backdrop, ThemeChangeFadesUnlessMotionIsReduced)
{
    show(WeatherTheme::Clear);
    view->setScene(KelvoThemePalette::palette(WeatherTheme::Storm, true), WeatherTheme::Storm, true,
                   true);
    EXPECT_TRUE(view->isFading());
    // The new weather is reported from the start of the fade, not from its end.
    EXPECT_EQ(view->weather(), WeatherTheme::Storm);
    ASSERT_TRUE(test::waitUntil([&] { return !view->isFading(); }, 2000));

    Accessibility::shared().setOverride(Accessibility::Setting::ReduceMotion, true);
    view->setScene(KelvoThemePalette::palette(WeatherTheme::Winter, false), WeatherTheme::Winter,
                   false, true);
    // The same request for a fade, made by the last argument, switches at once when motion is
    // reduced.
    EXPECT_FALSE(view->isFading());
    EXPECT_EQ(view->weather(), WeatherTheme::Winter);
    EXPECT_FALSE(view->isDay());
}

namespace {

// The frame as the scene data paints it, with no cache of any kind.
QImage uncachedFrame(const AtmosphereBackground &view, const KelvoThemePalette &palette)
{
    QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    atmosphere::paint(p, atmosphere::sky(palette, view.size()));
    atmosphere::paint(p,
                      atmosphere::stillScene(palette, view.weather(), view.isDay(), view.size()));
    // Uses the time of the view's own frame, so both pictures show the particles in the same
    // places.
    atmosphere::paint(
        p, atmosphere::weatherLayer(palette, view.weather(), view.frameTime(), view.size()));
    return image;
}

// The largest difference of one colour channel, and the mean over all channels.
std::pair<int, double> difference(const QImage &a, const QImage &b)
{
    // Both images get the same unpremultiplied layout, so the shifts below pick the same channel
    // in each. The images must be equally large, because the loops take their bounds from the
    // first alone.
    const QImage x = a.convertToFormat(QImage::Format_ARGB32);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32);
    int largest = 0;
    double sum = 0;
    for (int row = 0; row < x.height(); ++row) {
        const QRgb *l = reinterpret_cast<const QRgb *>(x.constScanLine(row));
        const QRgb *r = reinterpret_cast<const QRgb *>(y.constScanLine(row));
        for (int column = 0; column < x.width(); ++column) {
            // Red, green and blue; alpha is not compared.
            for (const int shift : {16, 8, 0}) {
                const int d = std::abs(int((l[column] >> shift) & 0xff) -
                                       int((r[column] >> shift) & 0xff));
                largest = std::max(largest, d);
                sum += d;
            }
        }
    }
    return {largest, sum / (3.0 * x.width() * x.height())};
}

} // namespace

TEST_F(Backdrop, CachedFrameEqualsTheUncachedOneBeforeAndAfterAResize)
{
    for (const WeatherTheme w : WeatherThemes::allCases) {
        for (const bool day : {true, false}) {
            SCOPED_TRACE(WeatherThemes::rawValue(w).toStdString() + (day ? " day" : " night"));
            // The pass before ended at 640 by 400, so the starting size is set again.
            view->resize(480, 320);
            show(w, day);
            const KelvoThemePalette palette = KelvoThemePalette::palette(w, day);
            for (const QSize size : {QSize(480, 320), QSize(640, 400)}) {
                view->resize(size);
                // The grab has to wait until the view has settled on its new size, or it could
                // catch a passing state.
                ASSERT_TRUE(test::waitUntil([&] { return !view->isSettlingSize(); }, 3000));
                const QImage cached = view->grab().toImage();
                ASSERT_EQ(cached.size(), size);
                const auto [largest, mean] = difference(cached, uncachedFrame(*view, palette));
                // One channel may be off by 8 steps of 255, but the mean must stay under a quarter
                // step. At 480 by 320 that is a sum below 115200 over 460800 channel values.
                EXPECT_LE(largest, 8) << size.width();
                EXPECT_LT(mean, 0.25) << size.width();
            }
        }
    }
}
