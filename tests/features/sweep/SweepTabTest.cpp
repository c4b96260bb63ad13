#include "app/ContentView.h"
#include "design/Grab.h"
#include "design/KelvoFrostPanelBackground.h"
#include "features/sweep/SweepView.h"
#include "state/AppState.h"
#include "support/AsyncWait.h"
#include "support/MoSim.h"

#include <QTest>

#include <gtest/gtest.h>

namespace kelvo {
namespace {

TEST(SweepTab, TheMainWindowsSweepTabShowsTheSweepScreenWithNothingLeftOver)
{
    test::MoSim::install();
    AppState &state = AppState::shared();
    state.refreshMole();
    ContentView window;
    window.resize(1180, 760);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    state.setSelectedTab(AppState::Tab::Sweep);
    ASSERT_TRUE(test::waitUntil([&] { return state.moleAvailable(); }));
    test::waitUntil([] { return false; }, 200);

    auto *screen = qobject_cast<SweepView *>(window.tabBody());
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->objectName(), "screen-sweep");
    EXPECT_EQ(screen->layoutShown(), SweepView::Layout::Landing);
    // Every frosted panel on show belongs to something on show: the landing's hidden message
    // panel leaves no empty pane behind.
    for (auto *panel : screen->findChildren<KelvoFrostPanelBackground *>()) {
        EXPECT_FALSE(panel->isVisible()) << panel->parentWidget()->objectName().toStdString();
    }
    EXPECT_TRUE(test::saveGrab(window, QStringLiteral("sweep-tab-landing")));

    // Another visit builds a new screen with a new model.
    const auto firstModel = screen->model();
    state.setSelectedTab(AppState::Tab::Pulse);
    state.setSelectedTab(AppState::Tab::Sweep);
    auto *again = qobject_cast<SweepView *>(window.tabBody());
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again->model(), firstModel);
}

} // namespace
} // namespace kelvo
