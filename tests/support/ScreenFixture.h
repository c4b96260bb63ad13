#pragma once

// Header only, for the widget tests: a screen built as the main window builds it.

#include "design/Showcase.h"
#include "design/ThemeContext.h"
#include "state/AppState.h"
#include "support/AsyncWait.h"

#include <QApplication>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace kelvo::test {

// Mixed into a screen's test fixture beside its ::testing::Test base: an app state whose engine
// lookup the test answers, a window-sized stage on show and the screen (`view`) placed in it.
template <typename View> class ScreenFixture
{
protected:
    // In the clear-day theme the grabs are made in: the app state on these services, its
    // engine looked up at `enginePath` once findEngine(true) says so.
    void makeState(const QString &enginePath = {},
                   AppState::Services services = AppState::sharedServices())
    {
        ThemeContext::shared().set(WeatherTheme::Clear, true);
        foundPath = enginePath;
        services.resolveEngine = [this] { return engine; };
        state = std::make_unique<AppState>(services);
    }

    // Looks for the engine and waits for the answer.
    void findEngine(bool found)
    {
        engine = found ? std::optional<QString>(foundPath) : std::nullopt;
        state->refreshMole();
        ASSERT_TRUE(waitUntil([&] { return state->moleAvailable() == found; }));
    }

    // As the main window does: the screen is built into a window already on show.
    void showStage(QSize size)
    {
        stage = std::make_unique<Showcase>(size);
        stage->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(stage.get()));
    }

    // Puts the screen made in `view` on the stage and lets it draw.
    void place()
    {
        stage->column->addWidget(view.get());
        view->show();
        settle();
    }

    void closeScreen()
    {
        view.reset();
        stage.reset();
    }

    void settle()
    {
        QApplication::processEvents();
        view->refreshNow();
        QApplication::processEvents();
    }

    template <typename T> T *child(const char *name) const
    {
        return view->template findChild<T *>(QString::fromLatin1(name));
    }
    QString text(const char *name) const { return child<QLabel>(name)->text(); }
    void click(const char *name)
    {
        QTest::mouseClick(child<QWidget>(name), Qt::LeftButton);
        settle();
    }

    std::optional<QString> engine;
    std::unique_ptr<AppState> state;
    std::unique_ptr<Showcase> stage;
    std::unique_ptr<View> view;

private:
    QString foundPath;
};

} // namespace kelvo::test
