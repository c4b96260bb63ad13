/*
 * Runs the main window's content over a real Sweep scan of files planted in the test home and
 * checks that short windows scroll instead of squeezing the screens inside. The fixture's
 * constructor lays out the files, installs the simulated engine and waits until the app state
 * reports it available. A test then calls open() to build and expose the window, and may go on to
 * the review with installers open before resizing. Measurements are taken after pending layout
 * events have run, because geometry read earlier could still be that of the previous size.
 */
#include "app/ContentView.h"

#include "ShellFixtures.h"
#include "core/services/KelvoReleases.h"
#include "core/services/WhatsNewStore.h"
#include "design/Grab.h"
#include "features/sweep/StaleInstallersCard.h"
#include "features/sweep/SweepControls.h"
#include "features/sweep/SweepReviewList.h"
#include "features/sweep/SweepReviewModel.h"
#include "features/sweep/SweepView.h"
#include "support/AsyncWait.h"
#include "support/MoSim.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QListView>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

namespace kelvo {
namespace {

using Tab = AppState::Tab;

// The path is relative to the test home. Only the size and the name vary, as the content is just a
// repeated letter.
void fill(const QString &relative, qsizetype bytes)
{
    test::writeFile(test::testHome() + QLatin1Char('/') + relative, QByteArray(bytes, 'x'));
}

// The main window's content over the real Sweep screen and the stand-in engine, with the
// location banner on show and stale installers in Downloads.
struct ScreenRoom : ::testing::Test
{
    ScreenRoom()
    {
        // Cleared before anything is planted, so files left by an earlier test cannot add rows or
        // installers to the counts below.
        for (const char *folder : {"Library", "Downloads", ".config/mole", ".mo-sim"}) {
            QDir(test::testHome() + QLatin1Char('/') + QString::fromUtf8(folder))
                .removeRecursively();
        }
        // Enough rows that eight of them need the room.
        const char *caches[] = {"com.apple.Safari", "com.spotify.client", "com.example.editor",
                                "com.apple.Music",  "com.example.notes",  "com.example.mail",
                                "com.example.maps", "com.example.photos", "com.example.news"};
        // The step is added before each use, so the first cache gets 490000 bytes and the ninth
        // 1210000, which gives every cache a different size.
        qsizetype bytes = 400000;
        for (const char *cache : caches) {
            fill(QStringLiteral("Library/Caches/%1/Cache.db").arg(QString::fromUtf8(cache)),
                 bytes += 90000);
        }
        fill(QStringLiteral("Library/Logs/SampleApp/app.log"), 64000);
        // The upper-case extension is deliberate: the card must list 3 rows, so the extension has
        // to match whatever its case.
        for (const char *installer : {"Installer-2.4.dmg", "driver.pkg", "Setup.DMG"}) {
            fill(QStringLiteral("Downloads/") + QString::fromUtf8(installer), 800);
        }
        sim = test::MoSim::install();
        sim.setScenario({{QStringLiteral("writeCleanList"), true}});

        AppState::Services services = AppState::sharedServices();
        // These two callbacks capture the fixture and hand out references into shell, so shell has
        // to outlive the state that holds them.
        services.renderGate = [this]() -> KelvoRenderGate & { return shell.gate; };
        services.weather = [this]() -> WeatherService & { return *shell.weather; };
        const QString engine = sim.path;
        services.resolveEngine = [engine] { return std::optional<QString>(engine); };
        state = std::make_unique<AppState>(services);
        ThemeContext::shared().follow(*state);
        shell.reduceMotion(true);
        state->refreshMole();
        // This is an EXPECT because the fatal ASSERT macros return from the function, which a
        // constructor does not allow. A timeout is therefore recorded and the test body still
        // runs.
        EXPECT_TRUE(test::waitUntil([&] { return state->moleAvailable(); }));
    }
    ~ScreenRoom() override
    {
        // The view holds plain pointers to the state and the stores, so it goes first. Resetting
        // it here also lets the probes drain with no window left but with the state still alive.
        view.reset();
        test::drainProbes();
    }

    void open(QSize size)
    {
        ContentView::Services s;
        s.state = state.get();
        s.releases = &releases;
        s.whatsNew = &whatsNew;
        // The same fixed instant as the releases clock below, so the window and the releases agree
        // on the time and do not depend on the day of the run.
        s.clock = [] { return QDateTime(QDate(2025, 6, 1), QTime(9, 0), Qt::UTC); };
        view = std::make_unique<ContentView>(s);
        state->setSelectedTab(Tab::Sweep);
        view->resize(size);
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    }

    // The cast is unchecked, so this is valid only while Sweep is the selected tab. settle()
    // relies on it too.
    SweepView *sweep() const { return static_cast<SweepView *>(view->tabBody()); }
    template <typename T> T *child(const char *name) const
    {
        return view->findChild<T *>(QString::fromLatin1(name));
    }

    void reviewWithInstallersOpen()
    {
        QTest::mouseClick(child<QWidget>("sweep-scan"), Qt::LeftButton);
        // Both conditions are needed: a plan must exist and the scan must have ended. On a timeout
        // the ASSERT leaves only this helper, before the installers are opened.
        ASSERT_TRUE(test::waitUntil(
            [&] { return sweep()->model()->plan() && !sweep()->model()->isScanning(); }, 30000));
        QTest::mouseClick(child<QWidget>("sweep-installers-toggle"), Qt::LeftButton);
        settle();
    }

    void resize(QSize size)
    {
        view->resize(size);
        settle();
    }

    void settle()
    {
        // The refresh comes first so that the passes below lay out its result. There are several
        // passes because handling one layout event can post another.
        sweep()->refreshNow();
        for (int i = 0; i < 5; ++i) {
            QApplication::processEvents();
        }
    }

    // Item rows wholly inside the list's viewport.
    int rowsInView() const
    {
        auto *list = child<SweepReviewList>("sweep-review-list");
        const QRect viewport = list->view()->viewport()->rect();
        int rows = 0;
        for (int row = 0; row < list->model()->rowCount(); ++row) {
            const QModelIndex index = list->model()->index(row);
            // Rows without an item do not count, and neither does a row cut by the edge: in a
            // viewport 300 high, a row from 280 to 320 adds nothing.
            rows += list->model()->item(row) && viewport.contains(list->view()->visualRect(index))
                        ? 1
                        : 0;
        }
        return rows;
    }

    // Nothing of the review is squeezed below what it asks for or cut by a neighbour.
    void expectRoomForEverything()
    {
        auto *list = child<SweepReviewList>("sweep-review-list");
        EXPECT_GE(list->height(), list->minimumSizeHint().height());
        EXPECT_GE(rowsInView(), SweepReviewList::kMinimumRows);

        auto *installers = child<QScrollArea>("sweep-installers");
        ASSERT_TRUE(installers->isVisible());
        auto *card = installers->findChild<StaleInstallersCard *>();
        ASSERT_NE(card, nullptr);
        ASSERT_EQ(card->rowCount(), 3);
        // Its own height up to 125, beyond which the card scrolls inside it.
        EXPECT_EQ(installers->height(), std::min(card->sizeHint().height(), 125));

        auto *summary = child<QWidget>("sweep-summary");
        EXPECT_GE(summary->height(), summary->minimumSizeHint().height());
        // The cards follow one another without overlapping.
        const QWidget *page = child<QWidget>("sweep-review");
        // geometry() is relative to the parent, so these comparisons need the cards to share one.
        // QRect::bottom() is top + height - 1: a card at 0 that is 100 high ends at 99, just above
        // a neighbour at 100.
        const QRect controls = installers->parentWidget()->parentWidget()->geometry();
        EXPECT_LE(summary->geometry().bottom(), controls.top());
        EXPECT_LE(controls.bottom(), list->geometry().top());
        EXPECT_LE(list->geometry().bottom(), page->height());
    }

    // Members are destroyed in reverse order, so state goes before the shell its callbacks refer
    // to.
    test::ShellState shell;
    test::MoSim sim;
    std::unique_ptr<AppState> state;
    KelvoReleases releases{[] { return QDateTime(QDate(2025, 6, 1), QTime(9, 0), Qt::UTC); }};
    WhatsNewStore whatsNew;
    std::unique_ptr<ContentView> view;
};

TEST_F(ScreenRoom, TheSweepReviewScrollsAsAWholeSoNothingIsSqueezed)
{
    open(QSize(1180, 760));
    ASSERT_TRUE(view->locationBanner()->isVisibleTo(view.get()));
    reviewWithInstallersOpen();
    // With fewer items than this, the last check could not find more rows in view than the
    // minimum.
    ASSERT_GE(sweep()->model()->plan()->items.size(), 9);
    expectRoomForEverything();
    EXPECT_TRUE(test::saveGrab(*view, QStringLiteral("sweep-room-1180x760")));

    // The smallest window: the screen scrolls under the banners instead of squeezing.
    resize(QSize(ContentView::kMinimumWidth, ContentView::kMinimumHeight));
    expectRoomForEverything();
    QScrollBar *bar = view->screenScroll()->verticalScrollBar();
    EXPECT_GT(bar->maximum(), 0);
    EXPECT_TRUE(test::saveGrab(*view, QStringLiteral("sweep-room-960x640-top")));
    bar->setValue(bar->maximum());
    settle();
    EXPECT_TRUE(test::saveGrab(*view, QStringLiteral("sweep-room-960x640-bottom")));

    // Where everything fits there is nothing to scroll, and the list takes what is left.
    resize(QSize(1180, 1100));
    // The same bar had a range above 0 at the smallest size, so this also shows that the range
    // shrinks back when the window grows.
    EXPECT_EQ(bar->maximum(), 0);
    EXPECT_GT(rowsInView(), SweepReviewList::kMinimumRows);
}

TEST_F(ScreenRoom, TheLandingNeverScrollsForTheReviewsSake)
{
    open(QSize(ContentView::kMinimumWidth, ContentView::kMinimumHeight));
    settle();
    // No scan has run, so the landing is still shown, and the review's larger needs must not give
    // the page a scroll range.
    ASSERT_EQ(sweep()->layoutShown(), SweepView::Layout::Landing);
    EXPECT_EQ(view->screenScroll()->verticalScrollBar()->maximum(), 0);
}

TEST_F(ScreenRoom, EveryOtherScreenFitsOrScrollsWithoutBeingSqueezed)
{
    open(QSize(ContentView::kMinimumWidth, ContentView::kMinimumHeight));
    for (const Tab tab : {Tab::Optimize, Tab::Disk, Tab::Apps, Tab::Tune, Tab::Pulse}) {
        state->setSelectedTab(tab);
        // Events are pumped directly here because settle() would treat the current tab's body as
        // the Sweep view.
        for (int i = 0; i < 5; ++i) {
            QApplication::processEvents();
        }
        const QString name = AppState::rawValue(tab);
        SCOPED_TRACE(name.toStdString());
        QWidget *screen = view->tabBody();
        ASSERT_NE(screen, nullptr);
        // Never smaller than the screen asks for: where the room is short, it scrolls.
        EXPECT_GE(screen->height(), screen->minimumSizeHint().height());
        EXPECT_GE(screen->width(), screen->minimumSizeHint().width());
        EXPECT_TRUE(test::saveGrab(*view, QStringLiteral("screen-room-960x640-") + name));
    }
}

} // namespace
} // namespace kelvo
