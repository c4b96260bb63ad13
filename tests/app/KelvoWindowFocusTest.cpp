/*
 * Checks which widgets may serve as the main window, and that showing it activates the app and
 * raises that window instead of the tool panel. The tests use real top-level widgets and read the
 * result from Qt's active window, from visibility and from the shared AppActivation, whose policy,
 * request count and presenter outlive a single test.
 */
#include "app/KelvoWindowFocus.h"
#include "platform/AppActivation.h"

#include "support/AsyncWait.h"

#include <QApplication>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace kelvo {
namespace {

// Builds a visible panel with both the Tool flag and WA_ShowWithoutActivating; further down, each
// of the two alone is enough to keep a widget from becoming main.
std::unique_ptr<QWidget> makePanel()
{
    auto panel = std::make_unique<QWidget>(nullptr, Qt::Tool | Qt::FramelessWindowHint);
    panel->setAttribute(Qt::WA_ShowWithoutActivating);
    panel->resize(360, 600);
    panel->show();
    return panel;
}

TEST(KelvoWindowFocus, WithOnlyThePanelTheAppActivatesButNoWindowComesForward)
{
    auto &activation = AppActivation::shared();
    activation.setPolicy(ActivationPolicy::Accessory);
    const int requests = activation.activationRequests();
    auto panel = makePanel();
    // Counted with the panel already there, so only a window created by showMainWindow could raise
    // the number.
    const int windowsBefore = int(QApplication::topLevelWidgets().size());
    QCoreApplication::processEvents();
    QWidget *activeBefore = QApplication::activeWindow();

    KelvoWindowFocus::showMainWindow();

    EXPECT_EQ(activation.policy(), ActivationPolicy::Regular);
    EXPECT_EQ(activation.activationRequests(), requests + 1);
    EXPECT_EQ(int(QApplication::topLevelWidgets().size()), windowsBefore);
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::activeWindow(), activeBefore);
    EXPECT_TRUE(panel->isVisible());
}

TEST(KelvoWindowFocus, BringsTheFirstMainWindowForwardPastThePanel)
{
    auto panel = makePanel();
    QWidget first;
    first.setObjectName(QStringLiteral("first"));
    first.show();
    QWidget second;
    second.show();
    first.hide(); // closed, but still there: it comes back
    // Activation arrives through the event loop. Without this wait the last check could pass on a
    // state left over from first.show().
    ASSERT_TRUE(test::waitUntil([&] { return QApplication::activeWindow() != &first; }));

    KelvoWindowFocus::showMainWindow();
    EXPECT_TRUE(first.isVisible());
    EXPECT_TRUE(test::waitUntil([&] { return QApplication::activeWindow() == &first; }));
}

TEST(KelvoWindowFocus, PanelsToolWindowsAndDialogsCannotBecomeMain)
{
    QWidget plain;
    QWidget tool(nullptr, Qt::Tool);
    QWidget dialog(nullptr, Qt::Dialog);
    QWidget popup(nullptr, Qt::Popup);
    // Differs from plain only in the attribute, so the attribute alone must decide.
    QWidget quiet;
    quiet.setAttribute(Qt::WA_ShowWithoutActivating);
    QWidget child(&plain);
    EXPECT_TRUE(KelvoWindowFocus::canBecomeMain(&plain));
    EXPECT_FALSE(KelvoWindowFocus::canBecomeMain(&tool));
    EXPECT_FALSE(KelvoWindowFocus::canBecomeMain(&dialog));
    EXPECT_FALSE(KelvoWindowFocus::canBecomeMain(&popup));
    EXPECT_FALSE(KelvoWindowFocus::canBecomeMain(&quiet));
    EXPECT_FALSE(KelvoWindowFocus::canBecomeMain(&child));
}

TEST(KelvoWindowFocus, TheInstalledPresenterServesTheActivationFacility)
{
    KelvoWindowFocus::install();
    QWidget main;
    main.show();
    main.hide();
    AppActivation::shared().setPolicy(ActivationPolicy::Accessory);
    AppActivation::shared().showMainWindow();
    EXPECT_EQ(AppActivation::shared().policy(), ActivationPolicy::Regular);
    EXPECT_TRUE(main.isVisible());
    // The presenter sits in a shared object and is emptied here so that later tests do not inherit
    // it.
    AppActivation::shared().setMainWindowPresenter({});
}

} // namespace
} // namespace kelvo
