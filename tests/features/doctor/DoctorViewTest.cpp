#include "features/doctor/DoctorView.h"

#include "design/Grab.h"
#include "design/KelvoLogoMenu.h"
#include "design/Showcase.h"
#include "design/ThemeContext.h"
#include "design/ThemedLabel.h"
#include "features/doctor/DoctorFixture.h"
#include "platform/AppActivation.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QTest>

namespace kelvo {
namespace {

using test::rowValue;

// Holds the widgets under test on top of the shared Doctor fixture, plus lookup helpers that go by
// object name. Renaming an object in the view therefore makes these lookups return null or an
// empty list rather than fail to compile.
class DoctorViewTest : public test::DoctorFixture
{
protected:
    // The theme context is one shared object for the whole process, so each test starts from a
    // clear day whatever ran before it.
    void SetUp() override { ThemeContext::shared().set(WeatherTheme::Clear, true); }
    void TearDown() override
    {
        // The view must go before the stage. The stage is its Qt parent and would delete it as a
        // child, and the unique_ptr would then delete it a second time.
        view.reset();
        stage.reset();
        ThemeContext::shared().set(WeatherTheme::Clear, true);
    }

    // The screen on a stage, shown: its first check starts at once.
    void open(QSize size = QSize(1180, 900))
    {
        // Replacing the stage deletes the old one with all its children. A test that opens the
        // screen twice must therefore call view.reset() first, or the view pointer is left
        // dangling.
        stage = std::make_unique<test::Showcase>(size);
        stage->column->setContentsMargins(0, 20, 0, 0);
        stage->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(stage.get()));
        doctor = model();
        DoctorView::Services services;
        // The three callbacks only append to the lists below, so a test can check what was
        // requested without any system window opening.
        services.openPrivacy = [this](const QString &anchor) { opened << anchor; };
        services.reveal = [this](const QString &path) { revealed << path; };
        services.openFolder = [this](const QString &folder) { folders << folder; };
        // The delays are handed over here, so a test that wants shorter ones must change the
        // member before it calls open().
        services.recheckDelaysMs = delays;
        view = std::make_unique<DoctorView>(doctor, *state, services, stage.get());
        stage->column->addWidget(view.get());
        view->show();
        QApplication::processEvents();
    }
    bool waitChecked()
    {
        // The limit is a minute, but the wait ends as soon as the model is no longer busy. The
        // extra event pass afterwards lets the widgets catch up with the finished report before
        // they are examined.
        const bool done = test::waitUntil([&] { return !doctor->busy(); }, 60000);
        QApplication::processEvents();
        return done;
    }

    template <typename T> T *child(const char *name) const
    {
        return view->findChild<T *>(QString::fromLatin1(name));
    }
    template <typename T> QList<T *> children(const char *name) const
    {
        return view->findChildren<T *>(QString::fromLatin1(name));
    }
    QAbstractButton *button(const char *name) const { return child<QAbstractButton>(name); }
    // Visible "Open Settings" buttons, by their privacy anchor.
    QStringList settingsButtons() const
    {
        QStringList anchors;
        // The anchors keep the order in which the buttons are found in the widget tree, and the
        // tests compare them as ordered lists.
        for (QAbstractButton *b : children<QAbstractButton>("doctor-open-settings")) {
            anchors << b->property("anchor").toString();
        }
        return anchors;
    }
    QWidget *card(const QString &title) const
    {
        // Matches the title property and not the label, because the label shows the title in
        // capitals. A missing card gives nullptr, which the callers use without a check.
        for (QWidget *w : children<QWidget>("doctor-card")) {
            if (w->property("title").toString() == title) {
                return w;
            }
        }
        return nullptr;
    }

    // Waits in milliseconds between the permission re-checks that follow an activation.
    QList<int> delays{0, 500, 1500};
    std::unique_ptr<test::Showcase> stage;
    std::shared_ptr<DoctorViewModel> doctor;
    std::unique_ptr<DoctorView> view;
    // These lists grow over the whole test and open() does not empty them, so a test that opens
    // several screens clears them before it counts.
    QStringList opened;
    QStringList revealed;
    QStringList folders;
};

TEST_F(DoctorViewTest, FirstVisitRunsOneCheckWithTheWaitingIndicator)
{
    // Slows down the first engine call so that the check is still running while the busy state
    // below is examined.
    sim.setScenario(QJsonObject{{"--version", QJsonObject{{"delay", 0.4}}}});
    open();
    EXPECT_TRUE(doctor->busy());
    EXPECT_TRUE(child<QWidget>("doctor-waiting")->isVisible());
    EXPECT_EQ(child<QLabel>("doctor-waiting-text")->text(), QStringLiteral("Checking this Mac…"));
    EXPECT_FALSE(button("doctor-copy")->isEnabled());
    EXPECT_FALSE(button("doctor-run")->isEnabled());
    EXPECT_EQ(button("doctor-run")->toolTip(), QStringLiteral("Run Doctor"));
    EXPECT_EQ(button("doctor-run")->accessibleName(), QStringLiteral("Run Doctor"));
    EXPECT_FALSE(child<QWidget>("doctor-log-box")->isVisible()); // before the first check
    EXPECT_TRUE(children<QWidget>("doctor-card").isEmpty());

    // The logo menu's run request during the check: no second set of runs.
    KelvoLogoMenu::Services menuServices;
    // The menu shares the state object with the view, so its request reaches the screen through
    // the same run counter as the screen's own button.
    menuServices.state = state.get();
    menuServices.showMainWindow = [] {};
    KelvoLogoMenu menu(menuServices);
    menu.item(QStringLiteral("Run Doctor"))->trigger();
    EXPECT_EQ(state->doctorRun(), 1);

    ASSERT_TRUE(waitChecked());
    // Three calls make up one check. The menu request raised the counter to 1 but added no calls,
    // since it arrived while the check was busy.
    EXPECT_EQ(engineRuns(), (QStringList{"--version", "--help", "history"}));
    EXPECT_FALSE(child<QWidget>("doctor-waiting")->isVisible());
    EXPECT_TRUE(button("doctor-copy")->isEnabled());
    EXPECT_TRUE(button("doctor-run")->isEnabled());
    // The time comes from the fixture's clock and is formatted with the same locale call, so the
    // text matches on machines with other regional settings.
    EXPECT_EQ(button("doctor-run")->toolTip(),
              QStringLiteral("Refresh report · Checked ") +
                  QLocale().toString(clock.toLocalTime(), QLocale::ShortFormat));
    EXPECT_TRUE(child<QWidget>("doctor-log-box")->isVisible());

    QStringList titles;
    for (QWidget *w : children<QWidget>("doctor-card")) {
        titles << w->property("title").toString();
    }
    EXPECT_EQ(titles, (QStringList{"Environment", "System", "Permissions", "Configuration",
                                   "Security", "Kelvo runtime"}));
    auto *titleLabel = card("Kelvo runtime")->findChild<SymbolLabel *>("doctor-card-title");
    EXPECT_EQ(titleLabel->text(), QStringLiteral("KELVO RUNTIME"));
    // The notification row only in the Permissions card.
    EXPECT_EQ(children<QWidget>("doctor-notification-row").size(), 1);
    EXPECT_TRUE(card("Permissions")->findChild<QWidget *>("doctor-notification-row"));
    // Values are plain, selectable text.
    for (QLabel *value : children<QLabel>("doctor-value")) {
        EXPECT_EQ(value->textFormat(), Qt::PlainText);
        EXPECT_TRUE(value->textInteractionFlags() & Qt::TextSelectableByMouse);
    }

    // The run button asks for a new check through the shared counter.
    button("doctor-run")->click();
    EXPECT_EQ(state->doctorRun(), 2);
    EXPECT_TRUE(doctor->busy());
    EXPECT_FALSE(button("doctor-run")->isEnabled());
    EXPECT_FALSE(button("doctor-copy")->isEnabled());
    EXPECT_FALSE(child<QWidget>("doctor-waiting")->isVisible()); // the old report stays
    ASSERT_TRUE(waitChecked());
    // Three calls from the first visit and three from the click.
    EXPECT_EQ(engineRuns().size(), 6);
}

TEST_F(DoctorViewTest, ButtonsBesidePermissionsThatAreNotGranted)
{
    using DiskAccess = PermissionsHelper::DiskAccess;
    // One combination of permissions with the settings buttons, in order, and the location action
    // it should produce.
    struct Case
    {
        const char *name;
        DiskAccess disk;
        bool trusted;
        LocationAuthorization location;
        QStringList buttons;
        bool locationAction;
    };
    // Disk access that is denied and disk access that is unknown both lead to the AllFiles button.
    // The location action likewise appears for both a refused and a not yet asked authorization.
    const Case cases[] = {
        {"all granted", DiskAccess::Granted, true, LocationAuthorization::Authorized, {}, false},
        {"accessibility missing",
         DiskAccess::Granted,
         false,
         LocationAuthorization::Authorized,
         {"Accessibility"},
         false},
        {"nothing granted",
         DiskAccess::Denied,
         false,
         LocationAuthorization::Denied,
         {"AllFiles", "Accessibility"},
         true},
        {"disk unknown, location not asked",
         DiskAccess::Unknown,
         true,
         LocationAuthorization::NotDetermined,
         {"AllFiles"},
         true},
    };
    for (const Case &c : cases) {
        disk = c.disk;
        trusted = c.trusted;
        location->status = c.location;
        // The status is written straight into the location object, so the weather side is told to
        // look again before the screen opens and reads it.
        weather->checkOnReturn();
        view.reset();
        open();
        ASSERT_TRUE(waitChecked()) << c.name;
        EXPECT_EQ(settingsButtons(), c.buttons) << c.name;
        // Tests whether the widget exists at all, not whether it is visible: a granted location
        // must leave no such child behind.
        EXPECT_EQ(bool(child<QWidget>("doctor-location-action")), c.locationAction) << c.name;
    }
    // The last case's button opens the pane it names.
    opened.clear();
    children<QAbstractButton>("doctor-open-settings").first()->click();
    EXPECT_EQ(opened, QStringList{"AllFiles"});
    view.reset();
    // Disk access is still Unknown from the last case, so taking away accessibility gives two
    // buttons, AllFiles and then Accessibility, and last() is the second.
    trusted = false;
    open();
    ASSERT_TRUE(waitChecked());
    children<QAbstractButton>("doctor-open-settings").last()->click();
    EXPECT_EQ(opened.last(), QStringLiteral("Accessibility"));
}

TEST_F(DoctorViewTest, ActivationRechecksPermissionsUntilFullDiskAccessIsGranted)
{
    // Short waits keep the test quick, yet leave enough room between attempts to stop the sequence
    // midway.
    delays = {0, 60, 180};
    open();
    // Before the first check ends: three calls that change nothing.
    emit AppActivation::shared().activeChanged(true);
    // permissionRefresh() counts activations, while permissionRechecks() counts the single
    // attempts they lead to. One activation without full disk access adds 1 to the first and 3 to
    // the second.
    EXPECT_EQ(view->permissionRefresh(), 1);
    ASSERT_TRUE(test::waitUntil([&] { return view->permissionRechecks() == 3; }));
    ASSERT_TRUE(waitChecked());

    // Not granted: three refreshes, the last one about the sum of the waits later.
    QElapsedTimer timer;
    timer.start();
    emit AppActivation::shared().activeChanged(true);
    ASSERT_TRUE(test::waitUntil([&] { return view->permissionRechecks() == 6; }));
    // Attempts made without any wait would finish at once, so this bound shows that the delays
    // were honoured.
    EXPECT_GE(timer.elapsed(), 180);
    // Longer than the longest single delay of 180 ms, so a fourth attempt would have shown up by
    // now.
    QTest::qWait(250);
    EXPECT_EQ(view->permissionRechecks(), 6);

    // Granted meanwhile: the first attempt finds it and the re-check stops.
    disk = PermissionsHelper::DiskAccess::Granted;
    emit AppActivation::shared().activeChanged(true);
    ASSERT_TRUE(test::waitUntil([&] { return view->permissionRechecks() == 7; }));
    // Outlasts the remaining delays of 60 and 180 ms, which add up to 240, so the count staying at
    // 7 means the later attempts were dropped.
    QTest::qWait(300);
    EXPECT_EQ(view->permissionRechecks(), 7);
    // Index 2 is the Permissions section, the third in the order of the cards.
    EXPECT_EQ(rowValue(doctor->sections()[2], "Full Disk Access"), "Granted");
    EXPECT_TRUE(settingsButtons() == QStringList{"Accessibility"});

    // Resigning does nothing; a new activation restarts from the first attempt.
    emit AppActivation::shared().activeChanged(false);
    // Three activations so far, and the false signal leaves the count there.
    EXPECT_EQ(view->permissionRefresh(), 3);

    // The screen's waits end with it.
    disk = PermissionsHelper::DiskAccess::Denied;
    emit AppActivation::shared().activeChanged(true);
    ASSERT_TRUE(test::waitUntil([&] { return view->permissionRechecks() == 8; }));
    // Access is denied again, so two more attempts would follow the immediate one. Hiding the view
    // after the first must cancel them, and the count stays at 8.
    view->hide();
    QTest::qWait(300);
    EXPECT_EQ(view->permissionRechecks(), 8);
}

TEST_F(DoctorViewTest, LocationAuthorizationChangesRefreshThePermissions)
{
    open();
    ASSERT_TRUE(waitChecked());
    EXPECT_EQ(rowValue(doctor->sections()[2], "Location (weather)"), "Not requested");
    // Unlike a plain write to status, answer() plays the user's reply to the prompt. No activation
    // and no new Doctor run follows, so the row can only change through the authorization change
    // itself.
    location->answer(LocationAuthorization::Authorized);
    ASSERT_TRUE(test::waitUntil(
        [&] { return rowValue(doctor->sections()[2], "Location (weather)") == "Granted"; }));
    EXPECT_FALSE(child<QWidget>("doctor-location-action"));
}

TEST_F(DoctorViewTest, OperationsLogBoxShowsTheTwentyNewest)
{
    open();
    ASSERT_TRUE(waitChecked());
    QAbstractButton *toggle = button("doctor-log-toggle");
    EXPECT_EQ(toggle->text(), QStringLiteral("Operations log (tail)"));
    EXPECT_FALSE(view->expanded());
    EXPECT_FALSE(child<QWidget>("doctor-log-content")->isVisible());
    toggle->click();
    EXPECT_TRUE(view->expanded());
    EXPECT_TRUE(child<QWidget>("doctor-log-content")->isVisible());
    EXPECT_EQ(child<QLabel>("doctor-log-empty")->text(),
              QStringLiteral("No operations recorded yet."));

    // With the uninstall entry below this makes 26 entries, six more than the box shows.
    for (int i = 1; i <= 25; ++i) {
        log->log(QStringLiteral("sweep"), QStringLiteral("Run %1").arg(i));
    }
    log->log(QStringLiteral("uninstall"),
             QStringLiteral("\x1b[1;32mmole removed 2 apps\x1b[0m; run brew install mole again"));
    // No event loop turn lies between the last log() and this lookup, so the placeholder must
    // already be gone from the widget tree. One merely scheduled for deletion would still be
    // found.
    EXPECT_FALSE(child<QLabel>("doctor-log-empty"));
    const QList<QWidget *> lines = children<QWidget>("doctor-log-entry");
    ASSERT_EQ(lines.size(), 20);
    const auto summary = [](QWidget *line) {
        return line->findChild<QLabel *>("doctor-log-summary")->text();
    };
    EXPECT_EQ(summary(lines.first()),
              QStringLiteral("Kelvo removed 2 apps; run the Homebrew installation command again"));
    EXPECT_EQ(lines.first()->findChild<QLabel *>("doctor-log-kind")->text(), "uninstall");
    EXPECT_EQ(summary(lines.at(1)), QStringLiteral("Run 25"));
    // The newest entry takes one of the 20 rows and the other 19 run from 25 down to 7, so Run 1
    // to Run 6 are left out.
    EXPECT_EQ(summary(lines.last()), QStringLiteral("Run 7"));
    EXPECT_EQ(
        lines.first()->findChild<QLabel *>("doctor-log-stamp")->text(),
        QLocale().toString(log->entries().first().date().toLocalTime(), QLocale::ShortFormat));
    EXPECT_EQ(lines.first()->findChild<QLabel *>("doctor-log-summary")->textFormat(),
              Qt::PlainText);
    toggle->click();
    EXPECT_FALSE(child<QWidget>("doctor-log-content")->isVisible());
}

TEST_F(DoctorViewTest, CopyPutsTheReportOnTheClipboardUntilItChanges)
{
    open();
    ASSERT_TRUE(waitChecked());
    QAbstractButton *copy = button("doctor-copy");
    EXPECT_EQ(copy->text(), QStringLiteral("Copy Report"));
    EXPECT_EQ(copy->toolTip(), QStringLiteral("Copies all six sections, including process names. "
                                              "Log entries stay private."));
    copy->click();
    // Compared with the model's own report, so the button must pass the text on unaltered.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), doctor->report());
    EXPECT_TRUE(view->copied());
    EXPECT_EQ(copy->text(), QStringLiteral("Copied"));

    // A permission re-check that changes a row turns it back.
    trusted = true;
    doctor->refreshPermissions();
    EXPECT_FALSE(view->copied());
    EXPECT_EQ(copy->text(), QStringLiteral("Copy Report"));
    // A refresh that changes nothing leaves it.
    copy->click();
    // The inputs are the same as at the previous refresh, so the report stays equal and the copied
    // mark must survive. It depends on a changed report, not on the refresh call.
    doctor->refreshPermissions();
    EXPECT_TRUE(view->copied());
}

TEST_F(DoctorViewTest, RevealShowsTheLogFileOrOpensItsFolder)
{
    open();
    ASSERT_TRUE(waitChecked());
    const QString file = logFolder + QStringLiteral("/operation-log.json");
    // Without the file there is nothing to select in Finder, so the click must fall back to
    // opening the folder. The result of remove() does not matter, as a file that never existed
    // serves equally well.
    QFile::remove(file);
    button("doctor-reveal")->click();
    EXPECT_TRUE(revealed.isEmpty());
    EXPECT_EQ(folders, QStringList{logFolder});
    // Writing an entry brings the file back, and the same button now reveals it. The lookup
    // happens on each click, not once when the screen opens.
    log->log(QStringLiteral("tune"), QStringLiteral("done"));
    button("doctor-reveal")->click();
    EXPECT_EQ(revealed, QStringList{file});
    EXPECT_EQ(button("doctor-reveal")->text(), QStringLiteral("Show Operations Log in Finder"));
}

TEST_F(DoctorViewTest, GrabsInTwoThemes)
{
    // The log and the process readings are filled before the screen opens, so both pictures show
    // populated sections.
    for (int i = 0; i < 3; ++i) {
        log->log(QStringLiteral("sweep"), QStringLiteral("Freed 1.2 GB from 14 items"));
    }
    readings.processes = {ProcessBlock{1, std::nullopt, QStringLiteral("Safari"), std::nullopt,
                                       12.3, std::nullopt, std::nullopt},
                          ProcessBlock{2, std::nullopt, QStringLiteral("kernel_task"), std::nullopt,
                                       4.1, std::nullopt, std::nullopt}};
    for (const auto &[theme, isDay, name] :
         {std::tuple{WeatherTheme::Clear, true, "doctor-clear-day"},
          std::tuple{WeatherTheme::Storm, false, "doctor-storm-night"}}) {
        // The theme is set before the stage and the view are built, so the whole picture is
        // painted in it from the start. TearDown puts the clear day back after the storm.
        ThemeContext::shared().set(theme, isDay);
        view.reset();
        // Taller than the default 900, to give the opened log box room below the cards.
        open(QSize(1180, 1500));
        ASSERT_TRUE(waitChecked());
        // The log starts collapsed, so it is opened and given an event pass for its layout before
        // the picture is taken.
        button("doctor-log-toggle")->click();
        QApplication::processEvents();
        EXPECT_TRUE(test::saveGrab(*stage, QString::fromLatin1(name)));
    }
}

} // namespace
} // namespace kelvo
