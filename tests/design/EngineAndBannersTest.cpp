/*
 * Tests the engine card, the location and weather banner and the about sheet on top of a real
 * AppState with replaced surroundings. The fixture empties the stored settings, puts a fake
 * location provider inside a weather service, and passes that service and an engine lookup to the
 * state. A test then sets the fakes, clicks a widget's own button and reads back labels, state,
 * settings or opened addresses. Engine and location answers can arrive after the click has
 * returned, so those checks wait for a condition. The last test saves images of the widgets in
 * three themes.
 */
#include "Grab.h"
#include "Notices.h"
#include "Showcase.h"
#include "support/FakeLocation.h"

#include "core/services/WeatherService.h"
#include "design/AboutKelvoSheet.h"
#include "design/BorderedButton.h"
#include "design/EmptyEngineCard.h"
#include "design/KelvoGlassCard.h"
#include "design/LocationWeatherBanner.h"
#include "design/PrimaryKelvoButton.h"
#include "design/ThemedLabel.h"
#include "state/AppState.h"
#include "support/AsyncWait.h"
#include "support/FakeWorkspace.h"
#include "support/TestEnvironment.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QThread>

#include <atomic>

#include <gtest/gtest.h>

using namespace kelvo;

namespace {

// An AppState whose engine lookup and weather service the test chooses.
struct StateFixture : ::testing::Test
{
    StateFixture()
    {
        // Emptied before the state is built, so that a banner dismissal stored by an earlier test
        // cannot decide what this one starts with.
        QSettings().clear();
        auto provider = std::make_unique<test::FakeLocation>();
        // Taken before the move, because the service owns the provider from then on while tests
        // still need to set its status. The pointer is good only as long as `weather` lives.
        location = provider.get();
        weather = std::make_unique<WeatherService>(std::move(provider));
        AppState::Services services = AppState::sharedServices();
        services.weather = [this]() -> WeatherService & { return *weather; };
        // The hook reads `engine` when it is called, so a test may set the path after the state
        // exists and the next lookup sees it. Set it before starting that lookup, since the lookup
        // does not run on the test's own thread.
        services.resolveEngine = [this] { return engine; };
        state = std::make_unique<AppState>(services);
    }
    ~StateFixture() override { QSettings().clear(); }

    // Waits until the state's availability flag equals `available`. It compares only the flag, so
    // waiting for the value it already has says nothing about whether a lookup ran; use it for a
    // change.
    bool waitForEngineLookup(bool available)
    {
        return test::waitUntil([&] { return state->moleAvailable() == available; });
    }

    std::optional<QString> engine;
    test::FakeLocation *location = nullptr;
    // Declared before `state` and so destroyed after it, because the state's weather hook hands
    // out a reference to this object.
    std::unique_ptr<WeatherService> weather;
    std::unique_ptr<AppState> state;
    test::FakeWorkspace workspace;
};

// Collects the text of the labels, symbol labels and buttons anywhere below `root`, for checks
// that some wording is present or absent. Hidden widgets are included as well, so finding a text
// does not prove that it is on screen; ask the widget itself for that. The order is by widget
// class, not by position.
QStringList visibleTexts(QWidget &root)
{
    QStringList out;
    for (QLabel *l : root.findChildren<QLabel *>())
        out << l->text();
    for (SymbolLabel *l : root.findChildren<SymbolLabel *>())
        out << l->text();
    for (QAbstractButton *b : root.findChildren<QAbstractButton *>())
        out << b->text();
    return out;
}

} // namespace

using EngineCard = StateFixture;

TEST_F(EngineCard, FreshCardShowsCopyAndNoFailure)
{
    EmptyEngineCard card(QStringLiteral("Set up the Kelvo engine to list and remove apps."), *state,
                         workspace);
    card.resize(900, 700);
    card.show();
    EXPECT_EQ(card.copyButton()->text(), QStringLiteral("Copy"));
    EXPECT_EQ(card.copyButton()->symbol(), QStringLiteral("doc.on.doc"));
    // Nobody has pressed the check button yet, so an engine that is missing is not reported as a
    // failure.
    EXPECT_FALSE(card.failureLabel()->isVisible());
    const QStringList texts = visibleTexts(card);
    EXPECT_TRUE(texts.contains(QStringLiteral("Set up Kelvo")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Set up the Kelvo engine to list and remove apps.")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Homebrew installation command")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Check installation")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Other installation options ↗")));
    // The command reaches the user only through the clipboard.
    for (const QString &t : texts)
        EXPECT_FALSE(t.contains(QStringLiteral("brew install mole"))) << t.toStdString();
}

TEST_F(EngineCard, CopyPutsExactlyTheCommandOnTheClipboard)
{
    // Different text goes in first, so that a command left over from an earlier copy cannot make
    // the test pass.
    QGuiApplication::clipboard()->setText(QStringLiteral("something else"));
    EmptyEngineCard card(QStringLiteral("Set up the Kelvo engine to preview maintenance."), *state,
                         workspace);
    card.show();
    card.copyButton()->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("brew install mole"));
    EXPECT_TRUE(card.copied());
    EXPECT_EQ(card.copyButton()->text(), QStringLiteral("Copied"));
    EXPECT_EQ(card.copyButton()->symbol(), QStringLiteral("checkmark"));
    // A clipboard that refuses: back to "Copy", no message.
    card.setPasteboard([](const QString &) { return false; });
    // This click comes while the button still says "Copied", so it also shows that a refused copy
    // withdraws the earlier success instead of leaving it standing.
    card.copyButton()->click();
    EXPECT_FALSE(card.copied());
    EXPECT_EQ(card.copyButton()->text(), QStringLiteral("Copy"));
}

TEST_F(EngineCard, FailedCheckShowsTheNoteAndKeepsIt)
{
    // `engine` is left unset, so the fixture's lookup returns nothing and the check ends without
    // an engine.
    EmptyEngineCard card(QStringLiteral("m"), *state, workspace);
    card.resize(800, 600);
    card.show();
    EXPECT_FALSE(card.failureLabel()->isVisible());
    card.checkButton()->click();
    // True as soon as the click returns, whereas the note below has to wait for the lookup to end.
    EXPECT_TRUE(card.checked());
    ASSERT_TRUE(test::waitUntil([&] { return card.failureLabel()->isVisible(); }));
    EXPECT_EQ(card.failureLabel()->text(), QStringLiteral("Kelvo couldn’t find the engine. Check "
                                                          "that installation finished and try "
                                                          "again."));
    EXPECT_TRUE(card.failureLabel()->textInteractionFlags() & Qt::TextSelectableByMouse);
    // Lets the event loop run on for a moment, which would expose a note that appears and is then
    // taken away again. The button has to stay enabled, as the note asks the user to try again.
    QTest::qWait(100);
    EXPECT_TRUE(card.failureLabel()->isVisible());
    EXPECT_TRUE(card.checkButton()->isEnabled());
}

TEST_F(EngineCard, NoFailureNoteWhileTheLookupStillRuns)
{
    // A lookup that falls back to the long search: nothing is said until it ends.
    std::atomic<bool> release = false;
    // This test needs a lookup it can hold back, so it builds a second state with its own services
    // instead of using the fixture's.
    AppState::Services services = AppState::sharedServices();
    services.weather = [this]() -> WeatherService & { return *weather; };
    services.resolveEngine = [&release]() -> std::optional<QString> {
        // Runs off the test's thread: if it ran inside the click, the loop would never end, since
        // only the test sets `release` afterwards. That is also why the flag is atomic.
        while (!release)
            QThread::msleep(5);
        return std::nullopt;
    };
    AppState searching(services);
    EmptyEngineCard card(QStringLiteral("m"), searching, workspace);
    card.show();
    card.checkButton()->click();
    // Time enough for a note shown too early to appear. The lookup cannot have ended, as `release`
    // is still false.
    QTest::qWait(100);
    EXPECT_FALSE(card.failureLabel()->isVisible());
    release = true;
    EXPECT_TRUE(test::waitUntil([&] { return card.failureLabel()->isVisible(); }));
}

TEST_F(EngineCard, CheckFindsTheEngine)
{
    EmptyEngineCard card(QStringLiteral("m"), *state, workspace);
    card.show();
    // Set after the card is built and before the click, so only the lookup started by the click
    // has to find it. The script stands in for the engine and prints a version line for the probe
    // that follows.
    engine = test::writeScript(test::makeTempDir("engine") + "/mo", "echo 'mo 1.2.3'\n");
    card.checkButton()->click();
    ASSERT_TRUE(waitForEngineLookup(true));
    EXPECT_FALSE(card.failureLabel()->isVisible());
    // Let the version probe finish before the state goes.
    ASSERT_TRUE(test::waitUntil([&] { return state->moleVersion().has_value(); }));
}

TEST_F(EngineCard, AtMost560WideAndCentred)
{
    EmptyEngineCard wide(QStringLiteral("m"), *state, workspace);
    wide.resize(1200, 800);
    wide.show();
    // The layout places the card while events are handled, so its geometry is read only after
    // this.
    QCoreApplication::processEvents();
    const QRect g = wide.card()->geometry();
    EXPECT_EQ(g.width(), 560);
    // With 1200 pixels the card spans 320 to 879, and its centre (320 + 879) / 2 rounds down to
    // 599, just as (0 + 1199) / 2 does. Comparing two QRect centres keeps that rounding equal on
    // both sides. The height depends on the text, so the vertical check allows one pixel.
    EXPECT_EQ(g.center().x(), QRect(0, 0, 1200, 800).center().x());
    EXPECT_NEAR(g.center().y(), 400, 1);

    EmptyEngineCard narrow(QStringLiteral("m"), *state, workspace);
    // Narrower than the 560 limit, so the card takes the full 430 and its text needs at least as
    // much height as in the wide one.
    narrow.resize(430, 900);
    narrow.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(narrow.card()->width(), 430);
    // The explanation wraps instead of being cut.
    EXPECT_GE(narrow.card()->height(), wide.card()->height());
}

TEST_F(EngineCard, LinkOpensTheInstallationPage)
{
    EmptyEngineCard card(QStringLiteral("m"), *state, workspace);
    card.show();
    card.installLink()->click();
    // Stops the test here if nothing was opened, because first() must not be called on an empty
    // list.
    ASSERT_EQ(workspace.opened.size(), 1);
    EXPECT_EQ(workspace.opened.first().scheme(), QStringLiteral("https"));
    EXPECT_EQ(workspace.opened.first().toString(),
              QString::fromLatin1(EmptyEngineCard::kInstallPage));
}

TEST_F(EngineCard, ALinkThatDoesNotOpenSaysSoInTheCard)
{
    // The fake workspace refuses the addresses listed in `fail`, so the click below takes the
    // failure path without a browser being involved.
    workspace.fail << QString::fromLatin1(EmptyEngineCard::kInstallPage);
    EmptyEngineCard card(QStringLiteral("m"), *state, workspace);
    card.show();
    EXPECT_FALSE(card.openFailureLabel()->isVisible());
    card.installLink()->click();
    ASSERT_TRUE(card.openFailureLabel()->isVisible());
    EXPECT_EQ(card.openFailureLabel()->text(),
              QStringLiteral("Couldn’t open https://github.com/tw93/Mole#installation."));
    // The note contains an address, which has to appear as written and not be parsed as markup.
    EXPECT_EQ(card.openFailureLabel()->textFormat(), Qt::PlainText);
    // Opening on a later try takes the note away.
    workspace.fail.clear();
    card.installLink()->click();
    EXPECT_FALSE(card.openFailureLabel()->isVisible());
}

using LocationBanner = StateFixture;

TEST_F(LocationBanner, ARequestThatFindsNoLocationServiceSaysSoUntilDismissed)
{
    LocationWeatherBanner banner(*state, *weather);
    int changes = 0;
    // Counts the signal, to show that it is sent once when the message appears and once when it
    // goes.
    QObject::connect(&banner, &LocationWeatherBanner::unavailableChanged, [&] { ++changes; });
    banner.show();
    // The fake ignores the authorisation request, so the question stays open until the test calls
    // answer().
    banner.enableButton()->click();
    EXPECT_TRUE(state->locationBannerDismissed());
    EXPECT_FALSE(banner.showsUnavailable()) << "still asking";
    // The system has no location service to ask.
    location->answer(LocationAuthorization::Restricted);
    // The restricted status counts as unavailable here because it arrives while the request from
    // the click is still open.
    ASSERT_TRUE(test::waitUntil([&] { return banner.showsUnavailable(); }, 15000));
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(banner.titleLabel()->text(),
              QString::fromUtf8(LocationWeatherBanner::kUnavailableTitle));
    EXPECT_EQ(banner.symbolLabel()->symbol(), QStringLiteral("location.slash"));
    EXPECT_FALSE(banner.enableButton()->isVisible());
    EXPECT_TRUE(banner.dismissButton()->isVisible());
    // The stored dismissal was already set by the enable button, so this click has another job: it
    // ends the unavailable message.
    banner.dismissButton()->click();
    EXPECT_FALSE(banner.showsUnavailable());
    EXPECT_EQ(changes, 2);
}

TEST_F(LocationBanner, AnAnswerLeavesNoUnavailableState)
{
    LocationWeatherBanner banner(*state, *weather);
    banner.show();
    banner.enableButton()->click();
    location->answer(LocationAuthorization::Authorized);
    // The grant has to reach the service before the restriction is sent, otherwise the two answers
    // could merge and the restriction would look like the reply to the request.
    ASSERT_TRUE(test::waitUntil(
        [&] { return weather->authorization() == LocationAuthorization::Authorized; }, 15000));
    // A later restriction (the service went away) is not this request's answer.
    location->answer(LocationAuthorization::Restricted);
    ASSERT_TRUE(test::waitUntil(
        [&] { return weather->authorization() == LocationAuthorization::Restricted; }));
    EXPECT_FALSE(banner.showsUnavailable());
}

TEST_F(LocationBanner, ALocationPaneThatDoesNotOpenSaysSo)
{
    location->status = LocationAuthorization::Denied;
    // Setting `status` directly emits nothing, unlike answer(), so the service is told to look
    // again. With access denied, the enable button opens the settings pane instead of asking.
    weather->checkOnReturn();
    workspace.fail << QString::fromLatin1(WeatherService::kLocationServicesPane);
    test::Showcase stage(QSize(560, 140));
    // The stage takes ownership once the banner is in its column, hence no delete. The banner
    // receives no workspace argument and reaches the fake through the shared one.
    auto *banner = new LocationWeatherBanner(*state, *weather);
    stage.column->addWidget(banner);
    stage.show();
    banner->enableButton()->click();
    QMessageBox *notice = nullptr;
    // The condition also stores the box it finds. Stopping on failure keeps the lines below from
    // using a null pointer.
    ASSERT_TRUE(test::waitUntil([&] { return (notice = test::shownNotice()) != nullptr; }));
    EXPECT_EQ(notice->text(), QStringLiteral("Couldn’t open x-apple.systempreferences:"
                                             "com.apple.preference.security?Privacy_"
                                             "LocationServices."));
    // Closed so that the box is not still on screen when another test looks for a notice.
    notice->close();
}

TEST_F(LocationBanner, DismissHidesForGood)
{
    LocationWeatherBanner banner(*state, *weather);
    banner.show();
    const QStringList texts = visibleTexts(banner);
    EXPECT_TRUE(
        texts.contains(QStringLiteral("Use your location for local weather and Auto themes.")));
    EXPECT_EQ(banner.summaryLabel()->text(), QStringLiteral("Checking weather…"));
    EXPECT_EQ(banner.enableButton()->text(), QStringLiteral("Enable Location"));
    EXPECT_EQ(banner.dismissButton()->text(), QStringLiteral("Dismiss"));
    banner.dismissButton()->click();
    EXPECT_TRUE(state->locationBannerDismissed());
    // Read from the settings and not from the state, which shows that the choice was written and
    // will outlast this AppState.
    EXPECT_TRUE(QSettings().value(QStringLiteral("locationBannerDismissed")).toBool());
    EXPECT_TRUE(workspace.opened.isEmpty());
}

TEST_F(LocationBanner, EnableStoresTheDismissalBeforeAsking)
{
    location->status = LocationAuthorization::Denied;
    // The workspace notes what the setting said when the pane was asked for.
    struct Recording : Workspace
    {
        // Installs itself as the shared workspace and puts the previous one back on destruction.
        // It is created before the banner and so outlives it.
        explicit Recording(Workspace &previous) : previous(previous) { setSharedForTesting(this); }
        ~Recording() override { setSharedForTesting(&previous); }
        Workspace &previous;
        QList<QUrl> opened;
        // Stays empty when openUrl() never runs, which keeps "not opened" apart from "opened
        // before the dismissal was stored". The final comparison with true fails for both.
        std::optional<bool> dismissedAtOpen;
        bool openUrl(const QUrl &url) override
        {
            dismissedAtOpen = QSettings().value(QStringLiteral("locationBannerDismissed")).toBool();
            opened << url;
            return true;
        }
    } recording(workspace);
    LocationWeatherBanner banner(*state, *weather);
    banner.show();
    banner.enableButton()->click();
    ASSERT_EQ(recording.opened.size(), 1);
    EXPECT_EQ(recording.opened.first().toString(),
              QString::fromLatin1(WeatherService::kLocationServicesPane));
    EXPECT_EQ(recording.dismissedAtOpen, true);
}

TEST_F(LocationBanner, SummaryFollowsTheWeather)
{
    LocationWeatherBanner banner(*state, *weather);
    banner.show();
    WeatherSnapshot reading;
    reading.theme = WeatherTheme::Rain;
    reading.isDay = true;
    reading.summary = QStringLiteral("Light rain · 9°C");
    // The reading goes in through the state, not the weather service, and the banner shows its
    // summary text unchanged.
    state->applyWeather(reading);
    EXPECT_EQ(banner.summaryLabel()->text(), QStringLiteral("Light rain · 9°C"));
}

using AboutSheet = StateFixture;

TEST_F(AboutSheet, ShowsVersionsAtAFixedSize)
{
    {
        // No engine is set yet, so there is no version and the engine line must be missing
        // altogether, not merely empty. The block destroys this sheet before the second one is
        // built.
        AboutKelvoSheet sheet(*state);
        sheet.show();
        EXPECT_EQ(sheet.size(), QSize(420, 280));
        const QStringList texts = visibleTexts(sheet);
        EXPECT_TRUE(texts.contains(QStringLiteral("Kelvo ") + QStringLiteral(KELVO_VERSION)));
        EXPECT_TRUE(texts.contains(QStringLiteral(
            "Privacy-first Mac companion for clean-up, live status, disk mapping, app "
            "uninstall/updates, and Quiet Apple Intelligence controls. No Kelvo telemetry.")));
        EXPECT_EQ(sheet.findChild<QLabel *>(QStringLiteral("aboutEngine")), nullptr);
    }
    // A deliberately long version line: the sheet must keep its 420 by 280 size even when the
    // engine text does not fit easily.
    engine = test::writeScript(test::makeTempDir("engine") + "/mo",
                               "echo 'mo version 1.21.0 (a very long build description that "
                               "goes on and on)'\n");
    state->refreshMole();
    ASSERT_TRUE(test::waitUntil([&] { return state->moleVersion().has_value(); }));
    AboutKelvoSheet sheet(*state);
    sheet.show();
    EXPECT_EQ(sheet.size(), QSize(420, 280));
    auto *engineLine = sheet.findChild<QLabel *>(QStringLiteral("aboutEngine"));
    ASSERT_NE(engineLine, nullptr);
    EXPECT_EQ(engineLine->text(), QStringLiteral("Engine: ") + *state->moleVersion());
}

TEST_F(AboutSheet, ReturnClosesLikeCloseAndClearsTheRequest)
{
    QWidget window;
    window.resize(800, 600);
    window.show();
    AboutKelvoSheet::presentWhileRequested(*state, &window);
    state->setShowAbout(true);
    // Looked up straight after the request, so the sheet must be created as a child of the window
    // within setShowAbout(); only its appearance may come later.
    auto *sheet = window.findChild<AboutKelvoSheet *>();
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(test::waitUntil([&] { return sheet->isVisible(); }));
    // Do not touch `sheet` after this key press. Closing clears the request and deletes the sheet,
    // which is why the last check searches the window again.
    QTest::keyClick(sheet, Qt::Key_Return);
    EXPECT_TRUE(test::waitUntil([&] { return !state->showAbout(); }));
    EXPECT_TRUE(test::waitUntil([&] { return !window.findChild<AboutKelvoSheet *>(); }));
}

TEST_F(StateFixture, GrabsCardBannerAndSheet)
{
    // Only the first entry names the tuple type; the others are converted to it. Each name becomes
    // part of the image's file name.
    for (const auto &[theme, day, name] : {std::tuple{WeatherTheme::Clear, true, "clear-day"},
                                           {WeatherTheme::Rain, false, "rain-night"},
                                           {WeatherTheme::Autumn, true, "autumn-day"}}) {
        ThemeContext::shared().set(theme, day);
        test::Showcase stage(QSize(900, 640));
        stage.column->addWidget(new LocationWeatherBanner(*state, *weather));
        auto *card = new EmptyEngineCard(QStringLiteral("Set up the Kelvo engine to list and "
                                                        "remove apps."),
                                         *state, workspace);
        stage.column->addWidget(card, 1);
        stage.show();
        // Brings the card into a used state before the grab, with the check pressed and the copy
        // button reading "Copied".
        card->checkButton()->click();
        card->copyButton()->click();
        QTest::qWait(30);
        EXPECT_TRUE(test::saveGrab(stage, QStringLiteral("engine-card-%1").arg(name)));
    }
    AboutKelvoSheet sheet(*state);
    sheet.show();
    EXPECT_TRUE(test::saveGrab(sheet, QStringLiteral("about-sheet")));
    // The theme is shared by the whole process, so it is set back for the tests that run later.
    ThemeContext::shared().set(WeatherTheme::Clear, true);
}
