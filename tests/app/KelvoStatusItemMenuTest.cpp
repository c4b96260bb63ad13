/*
 * Drives the status-item menu through its actions instead of a real tray icon. The fixture builds
 * the menu over a proxy that holds a shell's AppState and a quit callback that only counts. Each
 * test looks actions up by object name or through the menu, and the results are read from the
 * selected tab, the shared AppActivation and the quit counter.
 */
#include "app/menubar/KelvoStatusItemMenu.h"

#include "platform/AppActivation.h"

#include "ShellFixtures.h"

#include <QMenu>

#include <gtest/gtest.h>

namespace kelvo {
namespace {

using Tab = AppState::Tab;

struct StatusMenu : ::testing::Test
{
    test::ShellState shell;
    AppState &state = *shell.state;
    int quits = 0;
    // Initializers run in declaration order, so the proxy must follow state and quits, and the
    // menu must follow the proxy it is built from.
    KelvoStatusItemMenu::Proxy proxy{state, [this] { ++quits; }};
    std::unique_ptr<QMenu> menu{KelvoStatusItemMenu::build(proxy)};

    QAction *item(const char *name)
    {
        return menu->findChild<QAction *>(QString::fromLatin1(name));
    }
};

TEST_F(StatusMenu, HasOpenSweepPulseASeparatorAndQuit)
{
    QStringList texts;
    for (QAction *action : menu->actions()) {
        texts << (action->isSeparator() ? QStringLiteral("—") : action->text());
    }
    EXPECT_EQ(texts, QStringList({"Open Kelvo", "Sweep", "Pulse", "—", "Quit Kelvo"}));
    EXPECT_TRUE(item("status-open")->shortcut().isEmpty());
    EXPECT_TRUE(item("status-sweep")->shortcut().isEmpty());
    EXPECT_TRUE(item("status-pulse")->shortcut().isEmpty());
    EXPECT_EQ(item("status-quit")->shortcut(), QKeySequence(QStringLiteral("Ctrl+Q")));
}

TEST_F(StatusMenu, ItemsSelectTheirTabAndBringTheMainWindowForward)
{
    struct Case
    {
        const char *item;
        Tab from;
        Tab expected;
    };
    // "Open Kelvo" opens Pulse, not the last tab used.
    const Case cases[] = {{"status-open", Tab::Disk, Tab::Pulse},
                          {"status-sweep", Tab::Pulse, Tab::Sweep},
                          {"status-pulse", Tab::Settings, Tab::Pulse}};
    auto &activation = AppActivation::shared();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.item);
        state.setSelectedTab(c.from);
        // Starting from Accessory lets the later Regular check show that the trigger changed the
        // policy. The request counter belongs to a shared object, so only its growth by one is
        // compared.
        activation.setPolicy(ActivationPolicy::Accessory);
        const int requests = activation.activationRequests();
        item(c.item)->trigger();
        EXPECT_EQ(state.selectedTab(), c.expected);
        EXPECT_EQ(activation.policy(), ActivationPolicy::Regular);
        EXPECT_EQ(activation.activationRequests(), requests + 1);
    }
    EXPECT_EQ(quits, 0);
}

TEST_F(StatusMenu, QuitAsksTheApplicationToEnd)
{
    const Tab before = state.selectedTab();
    item("status-quit")->trigger();
    EXPECT_EQ(quits, 1);
    EXPECT_EQ(state.selectedTab(), before);
}

} // namespace
} // namespace kelvo
