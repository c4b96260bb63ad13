/*
 * Tests the rows that tell the user about disk, notification and location permissions and offer a
 * button to change them. Fakes stand in for the system: a scripted probe, a scripted notification
 * centre, a fake location provider and a workspace that records the addresses opened. Answers
 * arrive later through the event loop, so the tests wait for a state before they check it. The
 * disk and notification rows also read again when the app becomes active; their fixtures therefore
 * settle the real activation first and then send their own. Two tests close a row while its answer
 * is still on the way.
 */
#include "Grab.h"
#include "Notices.h"
#include "Showcase.h"
#include "support/FakeLocation.h"

#include "core/services/WeatherService.h"
#include "design/BorderedButton.h"
#include "design/DiskPermissionAction.h"
#include "design/Fonts.h"
#include "design/KelvoGlassCard.h"
#include "design/LocationPermissionAction.h"
#include "design/NotificationPermissionRow.h"
#include "design/ThemedLabel.h"
#include "platform/AppActivation.h"
#include "support/AsyncWait.h"
#include "support/FakeWorkspace.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMessageBox>
#include <QMutex>
#include <QPromise>
#include <QTest>
#include <QThread>

#include <atomic>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

using namespace kelvo;
using DiskAccess = PermissionsHelper::DiskAccess;

namespace {

// Sends the signal the rows listen to without a real change of focus, so a test decides when an
// activation happens.
void becomeActive()
{
    emit AppActivation::shared().activeChanged(true);
}

// Showing a window makes the app active, which the rows count as an activation. Become active
// first, so only the test's own activations count.
void settleActivation()
{
    // Created on the first call and kept for the rest of the run, so the app does not lose its
    // last window between tests and activate anew with the next one.
    static QWidget *first = [] {
        auto *w = new QWidget;
        w->resize(10, 10);
        w->show();
        w->activateWindow();
        return w;
    }();
    Q_UNUSED(first);
    // The result is not checked: a desktop that never makes the app active costs 3 seconds here
    // but does not fail the test.
    test::waitUntil([] { return QGuiApplication::applicationState() == Qt::ApplicationActive; },
                    3000);
    // Delivers activation events still in the queue before the caller builds its row, which would
    // otherwise count them.
    QCoreApplication::processEvents();
}

// A probe that answers from a script of results and records when it ran.
struct ScriptedProbe
{
    // The probe runs on a pool thread while the test thread asks for the count, so both take this
    // lock. The tests set answers and read times without it, at moments when they expect no probe
    // to run.
    QMutex mutex;
    QList<DiskAccess> answers;
    QList<qint64> times;
    QElapsedTimer clock;
    // Repeated once the script has run out, so one Denied in answers stands for any number of
    // denied probes.
    DiskAccess last = DiskAccess::Unknown;

    // Starts the clock from zero. The returned function points back to this object, which
    // therefore has to outlive the probes that call it.
    DiskPermissionAction::Probe function()
    {
        clock.start();
        return [this] {
            QMutexLocker lock(&mutex);
            times << clock.elapsed();
            if (!answers.isEmpty())
                last = answers.takeFirst();
            return last;
        };
    }
    // The count rises while the probe runs, before the view has received the answer. A test that
    // needs the answer taken in has to wait further, as with settle.
    int count()
    {
        QMutexLocker lock(&mutex);
        return times.size();
    }
};

class Probed : public ::testing::Test
{
protected:
    // Builds the row without showing it, so a test can still change the delays or the probe before
    // the first appearance starts one. The short delays keep a whole schedule of retries under
    // half a second.
    void make(bool showGranted)
    {
        settleActivation();
        view = std::make_unique<DiskPermissionAction>(
            QStringLiteral("Protected folders may be skipped during scans."), showGranted);
        view->setProbe(probe.function());
        view->setDelays({0, 100, 300});
        // Returning true reports the pane as opened, which keeps the row from putting up its
        // notice.
        view->setOpenPrivacy([this](const QString &anchor) {
            opened << anchor;
            return true;
        });
        view->resize(560, 60);
    }
    // Time for an answer to get from the pool to the view through the event loop.
    void settle() { QTest::qWait(50); }

    // Declared before the view, so that the view is destroyed first; its callbacks point to the
    // probe and to opened.
    ScriptedProbe probe;
    QStringList opened;
    std::unique_ptr<DiskPermissionAction> view;
};

} // namespace

TEST_F(Probed, NothingUntilTheFirstProbeAnswers)
{
    make(true);
    EXPECT_FALSE(view->access());
    // isVisibleTo tells whether the label would show if the row did. Plain isVisible would be
    // false here in any case, as the row has not been shown.
    EXPECT_FALSE(view->grantedLabel()->isVisibleTo(view.get()));
    EXPECT_FALSE(view->missingRow()->isVisibleTo(view.get()));
}

// Unknown and Denied both show the row but with different button titles. Granted shows a label or,
// when the caller did not ask for one, nothing.
TEST_F(Probed, ButtonTitleByProbeResult)
{
    const struct
    {
        DiskAccess access;
        bool showGranted;
        bool row, granted;
        const char *button;
    } rows[] = {
        {DiskAccess::Unknown, true, true, false, "Check Full Disk Access"},
        {DiskAccess::Denied, false, true, false, "Enable Full Disk Access"},
        {DiskAccess::Granted, true, false, true, nullptr},
        {DiskAccess::Granted, false, false, false, nullptr},
    };
    for (const auto &row : rows) {
        probe.answers = {row.access};
        make(row.showGranted);
        view->show();
        ASSERT_TRUE(test::waitUntil([&] { return view->access().has_value(); }));
        EXPECT_EQ(view->missingRow()->isVisible(), row.row);
        EXPECT_EQ(view->grantedLabel()->isVisible(), row.granted);
        if (row.granted) {
            EXPECT_EQ(view->grantedLabel()->text(), QStringLiteral("Full Disk Access enabled"));
        }
        if (row.button) {
            EXPECT_EQ(view->button()->text(), QString::fromUtf8(row.button));
            EXPECT_EQ(view->contextLabel()->text(),
                      QStringLiteral("Protected folders may be skipped during scans."));
            view->button()->click();
            EXPECT_EQ(opened.takeLast(), QStringLiteral("AllFiles"));
        }
        if (!row.row && !row.granted) {
            // With nothing to show, the row must not ask its layout for height.
            EXPECT_LE(view->sizeHint().height(), 0);
        }
        // Gone before the next round writes a new script, so this view cannot take an answer meant
        // for the next one.
        view.reset();
    }
}

// Makes the opens fail and expects a notice naming the address. The disk button has two addresses
// to try and puts up one notice for both, naming the older form of the pane.
TEST(FailingOpens, EachControlSaysWhatDidNotOpen)
{
    const QString location = QString::fromLatin1(WeatherService::kLocationServicesPane);
    const QString security = QStringLiteral("x-apple.systempreferences:com.apple.preference."
                                            "security?Privacy_AllFiles");
    const QString extension = QStringLiteral("x-apple.systempreferences:com.apple.settings."
                                             "PrivacySecurity.extension?Privacy_AllFiles");
    test::FakeWorkspace workspace;
    workspace.fail << location << security << extension;

    auto provider = std::make_unique<test::FakeLocation>();
    // Set before the service takes the provider over: with a denied status the location button
    // opens the settings pane instead of asking for permission.
    provider->status = LocationAuthorization::Denied;
    WeatherService weather(std::move(provider));
    weather.checkOnReturn();

    test::Showcase stage(QSize(560, 160));
    auto *disk =
        new DiskPermissionAction(QStringLiteral("Protected folders may be skipped."), false);
    disk->setProbe([] { return DiskAccess::Unknown; });
    auto *locationRow = new LocationPermissionAction(weather);
    stage.column->addWidget(disk);
    stage.column->addWidget(locationRow);
    stage.show();
    ASSERT_TRUE(test::waitUntil([&] { return disk->access().has_value(); }));

    const struct
    {
        QAbstractButton *button;
        QString address;
    } rows[] = {{disk->button(), security}, {locationRow->button(), location}};
    for (const auto &row : rows) {
        QTest::mouseClick(row.button, Qt::LeftButton);
        QMessageBox *notice = nullptr;
        // The condition also stores the box it finds, so notice is set once the wait succeeds.
        ASSERT_TRUE(test::waitUntil([&] { return (notice = test::shownNotice()) != nullptr; }));
        EXPECT_EQ(notice->text(), QStringLiteral("Couldn’t open ") + row.address + ".");
        // Plain text keeps Qt from reading an address as markup.
        EXPECT_EQ(notice->textFormat(), Qt::PlainText);
        notice->close();
        // The next round searches all top-level windows and would find this box again if it were
        // still on show.
        ASSERT_TRUE(test::waitUntil([&] { return test::shownNotice() == nullptr; }));
    }
    // Failed attempts are recorded as well: two from the disk button and one from the location
    // button.
    EXPECT_EQ(workspace.opened.size(), 3) << "both privacy addresses, then the location pane";
}

TEST_F(Probed, FirstAppearanceProbesOnce)
{
    probe.answers = {DiskAccess::Denied};
    make(false);
    view->show();
    ASSERT_TRUE(test::waitUntil([&] { return view->access().has_value(); }));
    // Longer than the delays of 100 and 300 ms together, so a retry after the first appearance
    // would show up in the count.
    QTest::qWait(500);
    EXPECT_EQ(probe.count(), 1);
    EXPECT_EQ(view->access(), DiskAccess::Denied);
}

TEST_F(Probed, ActivationRetriesUntilGranted)
{
    probe.answers = {DiskAccess::Denied};
    make(false);
    view->show();
    ASSERT_TRUE(test::waitUntil([&] { return probe.count() == 1; }));
    settle();
    // After activation: denied at once and after 100 ms, granted on the third try.
    probe.answers = {DiskAccess::Denied, DiskAccess::Denied, DiskAccess::Granted};
    // Read from the probe's own clock, so it can be compared with the recorded times.
    const qint64 activatedAt = probe.clock.elapsed();
    becomeActive();
    // One activation counted, the one sent above; settleActivation keeps the real one out.
    EXPECT_EQ(view->refresh(), 1);
    ASSERT_TRUE(test::waitUntil([&] { return view->access() == DiskAccess::Granted; }, 3000));
    // One probe from the appearance and three from the activation.
    EXPECT_EQ(probe.count(), 4);
    const qint64 second = probe.times[2] - probe.times[1];
    // A delay counts from the probe before it. Measured from the activation, the third probe would
    // come at 300 ms, just 200 after the second.
    const qint64 third = probe.times[3] - probe.times[2];
    EXPECT_GE(probe.times[1] - activatedAt, 0);
    EXPECT_GE(second, 100);
    EXPECT_GE(third, 300);
    EXPECT_FALSE(view->missingRow()->isVisible());
    // Granted ends the schedule.
    QTest::qWait(500);
    EXPECT_EQ(probe.count(), 4);
}

// The script runs out after its first answer, so the later probes are denied too and nothing but
// the limit of three ends the schedule.
TEST_F(Probed, StopsAfterThreeProbesPerActivation)
{
    probe.answers = {DiskAccess::Denied};
    make(false);
    view->show();
    ASSERT_TRUE(test::waitUntil([&] { return probe.count() == 1; }));
    settle();
    becomeActive();
    ASSERT_TRUE(test::waitUntil([&] { return probe.count() == 4; }, 3000));
    // Twice the longest delay, enough for a fourth probe to give itself away.
    QTest::qWait(600);
    EXPECT_EQ(probe.count(), 4);
}

TEST_F(Probed, DisappearingStopsTheSchedule)
{
    probe.answers = {DiskAccess::Denied};
    make(false);
    // A first retry after 200 ms leaves room for the 50 ms of settle, so the row is hidden while
    // that retry is still pending.
    view->setDelays({0, 200, 300});
    view->show();
    ASSERT_TRUE(test::waitUntil([&] { return probe.count() == 1; }));
    settle();
    becomeActive();
    ASSERT_TRUE(test::waitUntil([&] { return probe.count() == 2; }));
    settle();
    // A probe that ran in spite of hiding would change both the count and the access checked
    // below.
    probe.answers = {DiskAccess::Granted};
    view->hide();
    QTest::qWait(700);
    EXPECT_EQ(probe.count(), 2);
    EXPECT_EQ(view->access(), DiskAccess::Denied);
}

TEST_F(Probed, AViewClosedDuringItsProbeTakesNoAnswer)
{
    // A screen can close while the probe still runs on its pool.
    std::atomic<bool> probing = false, release = false;
    make(false);
    // Holds the pool thread until the test lets it go, so the view is sure to close in the middle
    // of a probe. The lambda refers to the two flags on the test's stack.
    view->setProbe([&] {
        probing = true;
        while (!release)
            QThread::msleep(5);
        return DiskAccess::Denied;
    });
    view->show();
    ASSERT_TRUE(test::waitUntil([&] { return probing.load(); }));
    view.reset();
    release = true;
    // Lets the probe return and its answer come in with no view left, while the flags it reads
    // still exist.
    QTest::qWait(100);
    SUCCEED();
}

namespace {

using A = NotificationSettings::Authorization;
using S = NotificationPermissionState;

// A notification centre whose answers the test sets through current. It replies at once, or keeps
// the replies back while hold is set, and counts reads and requests.
class ScriptedCenter final : public NotificationCenter
{
public:
    NotificationSettings current;
    bool requestFails = false;
    int requests = 0;
    int reads = 0;

    // While set, reads wait until the test answers them.
    bool hold = false;
    // The promises are kept alive here because destroying an unfinished one would cancel its
    // future.
    std::vector<std::unique_ptr<QPromise<NotificationSettings>>> held;

    QFuture<NotificationSettings> settings() override
    {
        ++reads;
        auto promise = std::make_unique<QPromise<NotificationSettings>>();
        promise->start();
        QFuture<NotificationSettings> future = promise->future();
        if (hold) {
            held.push_back(std::move(promise));
            return future;
        }
        // The future is already finished when the caller gets it.
        promise->addResult(current);
        promise->finish();
        return future;
    }
    // Replies with what current holds now, which may differ from what it held when the read was
    // made.
    void answerHeld()
    {
        for (auto &promise : held) {
            promise->addResult(current);
            promise->finish();
        }
        held.clear();
    }
    // A granted request also changes current, so the read that follows finds the new state. A
    // failing one leaves current as it was and hands the exception over through the future.
    QFuture<bool> requestAuthorization() override
    {
        ++requests;
        QPromise<bool> promise;
        promise.start();
        if (requestFails) {
            promise.setException(Unavailable());
        } else {
            current = {A::Authorized, true};
            promise.addResult(true);
        }
        promise.finish();
        return promise.future();
    }
};

class Notifications : public ::testing::Test
{
protected:
    void make()
    {
        settleActivation();
        row = std::make_unique<NotificationPermissionRow>(center, workspace);
        // Takes the place of a real alert: the title is recorded and the callback is kept, so that
        // a test can dismiss the alert when it likes.
        row->setAlertPresenter([this](const QString &title, std::function<void()> dismissed) {
            alerts << title;
            dismiss = std::move(dismissed);
        });
        row->resize(480, 32);
    }
    // The row holds on to the centre and the workspace, so it is declared last and destroyed
    // first.
    ScriptedCenter center;
    test::FakeWorkspace workspace;
    QStringList alerts;
    std::function<void()> dismiss;
    std::unique_ptr<NotificationPermissionRow> row;
};

} // namespace

// Enabled needs full authorization together with the second field. Authorized without it, or
// Provisional with it, still sends the user to the settings.
TEST_F(Notifications, ShowsWhatTheCentreAllows)
{
    const struct
    {
        NotificationSettings settings;
        S state;
        const char *button;
    } rows[] = {
        {{A::NotDetermined, false}, S::Request, "Enable Notifications"},
        {{A::Authorized, false}, S::Settings, "Open Notification Settings"},
        {{A::Provisional, true}, S::Settings, "Open Notification Settings"},
        {{A::Denied, false}, S::Settings, "Open Notification Settings"},
        {{A::Authorized, true}, S::Enabled, nullptr},
    };
    for (const auto &r : rows) {
        center.current = r.settings;
        make();
        // No answer counts before the row has been shown, even though this centre would reply at
        // once.
        EXPECT_EQ(row->state(), S::Checking);
        EXPECT_EQ(row->checkingLabel()->text(), QStringLiteral("Checking…"));
        row->show();
        ASSERT_TRUE(test::waitUntil([&] { return row->state() != S::Checking; }));
        EXPECT_EQ(row->state(), r.state);
        EXPECT_FALSE(row->checkingLabel()->isVisible());
        EXPECT_EQ(row->actionButton()->isVisible(), r.button != nullptr);
        if (r.button) {
            EXPECT_EQ(row->actionButton()->text(), QString::fromUtf8(r.button));
        }
        EXPECT_EQ(row->enabledLabel()->isVisible(), r.state == S::Enabled);
    }
}

TEST_F(Notifications, RequestAsksThenReadsAgain)
{
    center.current = {A::NotDetermined, false};
    make();
    row->show();
    ASSERT_TRUE(test::waitUntil([&] { return row->state() == S::Request; }));
    row->actionButton()->click();
    EXPECT_EQ(center.requests, 1);
    // The request left the centre at Authorized, and a fresh read brings the row to Enabled.
    ASSERT_TRUE(test::waitUntil([&] { return row->state() == S::Enabled; }));
    EXPECT_TRUE(alerts.isEmpty());
}

TEST_F(Notifications, FailedRequestShowsTheAlertAndReadsAgain)
{
    center.current = {A::NotDetermined, false};
    center.requestFails = true;
    make();
    row->show();
    ASSERT_TRUE(test::waitUntil([&] { return row->state() == S::Request; }));
    // Taken before the click, so the read made on appearance is not mistaken for the one after the
    // failure.
    const int readsBefore = center.reads;
    row->actionButton()->click();
    ASSERT_TRUE(test::waitUntil([&] { return !alerts.isEmpty(); }));
    EXPECT_EQ(alerts.first(),
              QStringLiteral("Open System Settings → Notifications → Kelvo to allow alerts."));
    EXPECT_TRUE(row->failed());
    ASSERT_TRUE(test::waitUntil([&] { return center.reads > readsBefore; }));
    // The failure lasts as long as the alert does; its callback clears the flag.
    dismiss();
    EXPECT_FALSE(row->failed());
}

TEST_F(Notifications, OpenSettingsAlertsOnlyWhenTheLinkFails)
{
    center.current = {A::Denied, false};
    make();
    row->show();
    ASSERT_TRUE(test::waitUntil([&] { return row->state() == S::Settings; }));
    const QString address = QString::fromUtf8(NotificationPermissionRow::kSettingsAddress);
    row->actionButton()->click();
    ASSERT_EQ(workspace.opened.size(), 1);
    EXPECT_EQ(workspace.opened.first().toString(), address);
    EXPECT_TRUE(alerts.isEmpty());
    EXPECT_FALSE(row->failed());
    // The same address now fails, so the two clicks differ in nothing but the result of the open.
    workspace.fail << address;
    row->actionButton()->click();
    // Checked without a wait, so the alert has to come within the click itself.
    EXPECT_EQ(alerts.size(), 1);
    EXPECT_TRUE(row->failed());
}

TEST_F(Notifications, ActivationReadsAgain)
{
    center.current = {A::Denied, false};
    make();
    row->show();
    ASSERT_TRUE(test::waitUntil([&] { return row->state() == S::Settings; }));
    // Changed behind the row's back, as when the user flips the switch in the system settings; the
    // row learns of it with the next activation.
    center.current = {A::Authorized, true};
    becomeActive();
    EXPECT_EQ(row->refresh(), 1);
    ASSERT_TRUE(test::waitUntil([&] { return row->state() == S::Enabled; }));
}

TEST_F(Notifications, ARowClosedBeforeTheAnswerTakesNoAnswer)
{
    center.current = {A::Authorized, true};
    center.hold = true;
    make();
    row->show();
    // The read has been made and its promise is held, so the row closes with an answer
    // outstanding.
    ASSERT_TRUE(test::waitUntil([&] { return center.held.size() == 1; }));
    row.reset();
    center.answerHeld();
    QTest::qWait(50);
    // Reaching this line without a crash is the result.
    SUCCEED();
}

TEST(LocationPermission, FollowsTheWeatherServicesAuthorization)
{
    test::FakeWorkspace workspace;
    auto provider = std::make_unique<test::FakeLocation>();
    // Taken before the move; the service owns the provider from then on, and the pointer is good
    // as long as the service lives.
    test::FakeLocation *location = provider.get();
    WeatherService weather(std::move(provider));
    LocationPermissionAction view(weather);
    view.show();
    EXPECT_TRUE(view.button()->isVisible());
    EXPECT_EQ(view.button()->text(), QStringLiteral("Enable Location"));

    // A status has either a label with a symbol or a button, never both. The last row goes back to
    // NotDetermined, so the Denied sent after the loop is a change again.
    const struct
    {
        LocationAuthorization status;
        const char *label;
        const char *symbol;
        const char *button;
    } rows[] = {
        {LocationAuthorization::Authorized, "Location enabled", "location.fill", nullptr},
        {LocationAuthorization::Restricted, "Location restricted", "location.slash", nullptr},
        {LocationAuthorization::Denied, nullptr, nullptr, "Open Location Settings"},
        {LocationAuthorization::NotDetermined, nullptr, nullptr, "Enable Location"},
    };
    for (const auto &r : rows) {
        location->answer(r.status);
        ASSERT_TRUE(test::waitUntil([&] { return weather.authorization() == r.status; }));
        EXPECT_EQ(view.statusLabel()->isVisible(), r.label != nullptr);
        EXPECT_EQ(view.button()->isVisible(), r.button != nullptr);
        if (r.label) {
            EXPECT_EQ(view.statusLabel()->text(), QString::fromUtf8(r.label));
            EXPECT_EQ(view.statusLabel()->symbol(), QString::fromUtf8(r.symbol));
        } else {
            EXPECT_EQ(view.button()->text(), QString::fromUtf8(r.button));
        }
    }
    // Denied: the button leads to the Location Services pane.
    location->answer(LocationAuthorization::Denied);
    // Waits for the title, since a click before it changed would still ask for permission.
    ASSERT_TRUE(test::waitUntil([&] { return view.button()->text() == "Open Location Settings"; }));
    view.button()->click();
    ASSERT_FALSE(workspace.opened.isEmpty());
    EXPECT_EQ(workspace.opened.last().toString(),
              QString::fromLatin1(WeatherService::kLocationServicesPane));
}

// Saves a picture of the three rows on a card for a light and a dark theme. Apart from the saving,
// nothing is compared; the pictures are for a person to look at.
TEST(PermissionRows, GrabsOnACard)
{
    for (const auto &[theme, day, name] : {std::tuple{WeatherTheme::Winter, true, "winter-day"},
                                           {WeatherTheme::Cloudy, false, "cloudy-night"}}) {
        // Set before the widgets are built, so they start out in the right colours.
        ThemeContext::shared().set(theme, day);
        test::Showcase stage(QSize(640, 300));
        ScriptedCenter center;
        center.current = {A::Denied, false};
        test::FakeWorkspace workspace;
        auto provider = std::make_unique<test::FakeLocation>();
        WeatherService weather(std::move(provider));

        auto *card = new KelvoGlassCard(16);
        auto *body = new QWidget;
        auto *rows = new QVBoxLayout(body);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(12);
        auto *disk = new DiskPermissionAction(
            QStringLiteral("Protected folders may be skipped during scans."), true);
        disk->setProbe([] { return DiskAccess::Denied; });
        rows->addWidget(disk);
        rows->addWidget(new NotificationPermissionRow(center, workspace));
        auto *locationRow = new QHBoxLayout;
        locationRow->addWidget(new SymbolLabel(QStringLiteral("cloud.sun"),
                                               QStringLiteral("Automatic weather themes"),
                                               Fonts::system(13)));
        locationRow->addStretch();
        locationRow->addWidget(new LocationPermissionAction(weather));
        rows->addLayout(locationRow);
        card->setContent(body);
        stage.column->addWidget(card);
        stage.column->addStretch();
        stage.show();
        ASSERT_TRUE(test::waitUntil([&] { return disk->access().has_value(); }));
        // The wait above covers the disk row alone; this gives the notification row time to leave
        // its checking state.
        QTest::qWait(50);
        EXPECT_TRUE(test::saveGrab(stage, QStringLiteral("permissions-%1").arg(name)));
    }
    // The theme context is shared by the whole program, so later tests would otherwise start with
    // the night theme of the last round.
    ThemeContext::shared().set(WeatherTheme::Clear, true);
}
