/*
 * Drives a real QuietView with simulated clicks, hovers and keys, and compares what it shows with
 * the controller behind it. The fixture builds that controller and an AppState over fakes, then
 * open() puts the view into a shown stage, where tests reach widgets through child() and the
 * view's accessors. A click changes the controller's selection, which in turn drives chips, cards,
 * ring and profile lines, while recorded preference calls, questions and counters tell what went
 * beyond the screen. Results that arrive later are awaited with waitUntil. The view has to be
 * destroyed before its stage.
 */
#include "features/quiet/QuietView.h"

#include "core/safety/OperationLogStore.h"
#include "core/services/QuietAICatalog.h"
#include "design/BorderedButton.h"
#include "design/ClampedLabel.h"
#include "design/EmptyEngineCard.h"
#include "design/Grab.h"
#include "design/KelvoSwitch.h"
#include "design/PrimaryKelvoButton.h"
#include "design/Showcase.h"
#include "design/ThemeContext.h"
#include "design/ThemedLabel.h"
#include "features/quiet/QuietCategoryCard.h"
#include "features/quiet/QuietEngineSetupSheet.h"
#include "features/quiet/QuietOptionsSheet.h"
#include "features/quiet/QuietPresetChip.h"
#include "features/quiet/QuietSectionHeader.h"
#include "features/quiet/QuietSelectionRing.h"
#include "features/quiet/QuietShortcutCard.h"
#include "features/sweep/SweepControls.h"
#include "features/tune/MaintenanceReview.h"
#include "platform/Accessibility.h"
#include "state/AppState.h"
#include "support/AsyncWait.h"
#include "support/FakeFileSystem.h"
#include "support/FakeQuietPrefs.h"
#include "support/FakeWorkspace.h"
#include "support/MoSim.h"
#include "support/QtPrinters.h"
#include "support/TestEnvironment.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

namespace kelvo {
namespace {

using Controller = QuietController;

// The Optimize screen in a window-sized stage, over a controller of its own (preferences in
// memory, its own undo record and log, a recording workspace, a pause the test ends).
class QuietViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Theme and accessibility are process-wide singletons, so they are pinned here. With
        // Reduce Motion forced off, the animation checks do not depend on the machine's own
        // setting.
        ThemeContext::shared().set(WeatherTheme::Clear, true);
        Accessibility::shared().setOverride(Accessibility::Setting::ReduceMotion, false);
        folder = test::makeTempDir(QStringLiteral("quiet"));
        // Shared with the QuietTweaks inside the controller, so tests can read the recorded calls
        // while the controller keeps using the same object.
        prefs = std::make_shared<test::FakeQuietPrefs>();
        log = std::make_unique<OperationLogStore>(folder + QStringLiteral("/operation-log.json"));
        Controller::Services services;
        services.operationLog = [this]() -> OperationLogStore & { return *log; };
        // The pause stores its continuation instead of starting a timer. A run that reaches it
        // stays busy until a test calls pending, which makes the busy state observable for as long
        // as needed.
        services.pause = [this](QObject *, std::function<void()> done) {
            pending = std::move(done);
        };
        controller = std::make_unique<Controller>(
            QuietTweaks(prefs, folder + QStringLiteral("/Quiet/undo.json")), services);
        // This is a copy of the shared services with the engine lookup replaced. The lambda reads
        // the engine member when it is called, so a later change to that member counts at the next
        // lookup.
        AppState::Services stateServices = AppState::sharedServices();
        stateServices.resolveEngine = [this] { return engine; };
        state = std::make_unique<AppState>(stateServices);
    }

    void TearDown() override
    {
        // The view sits in the stage's widget tree, and a Qt parent deletes its children.
        // Destroying the stage first would delete the view too, and the unique_ptr would then
        // delete it a second time.
        view.reset();
        stage.reset();
        Accessibility::shared().clearOverrides();
        ThemeContext::shared().set(WeatherTheme::Clear, true);
    }

    // Builds the stage and the view over the existing controller and state. Calling it again in
    // the same test requires view and then stage to be reset first, because assigning a new stage
    // destroys the old one together with the view inside it.
    void open(QSize size = QSize(1108, 900))
    {
        stage = std::make_unique<test::Showcase>(size);
        stage->column->setContentsMargins(36, 20, 36, 20);
        stage->show();
        // Layout positions and visibility mean something once the window is exposed. A failed
        // ASSERT leaves just this helper, not the calling test, so view would still be null
        // afterwards.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(stage.get()));
        QuietView::Services services = QuietView::sharedServices();
        services.showMainWindow = [this] { ++windowShown; };
        // Stands in for the real review with a plain named dialog. A null return plays the case
        // where no review can be made, and it leaves the reviews counter alone.
        services.maintenanceReview = [this](AppState &, QWidget *parent) -> QDialog * {
            if (!reviewAvailable) {
                return nullptr;
            }
            ++reviews;
            auto *review = new QDialog(parent);
            review->setObjectName(QStringLiteral("maintenance-review"));
            return review;
        };
        view = std::make_unique<QuietView>(*controller, *state, stage.get(), services);
        // Replaces the alert with a recorder that replies at once from the answer member. Tests
        // set answer before clicking, and the size of questions tells how often the user would
        // have been asked.
        view->setConfirm([this](const Controller::Question &question) {
            questions << question;
            return answer;
        });
        stage->column->addWidget(view.get());
        view->show();
        QApplication::processEvents();
    }

    // Finds a widget of the view by object name and type. A wrong type counts as not found too.
    // EXPECT is used because an ASSERT needs a function returning void, so a failed lookup is
    // recorded and null is returned.
    template <typename T> T *child(const QString &name) const
    {
        T *found = view->findChild<T *>(name);
        EXPECT_NE(found, nullptr) << name.toStdString();
        return found;
    }

    // Sends a real mouse press and release rather than calling click(), so a disabled button
    // ignores it just as it would for a user. Several tests rely on that. The event pass
    // afterwards delivers work the click has queued.
    void click(QAbstractButton *button)
    {
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
        QApplication::processEvents();
    }

    // Changes what the lookup will answer, has the state look again, and waits until the state
    // reports the same answer. The order matters: a refresh started before the assignment could
    // still see the old value.
    void findEngine(bool found)
    {
        engine = found ? std::optional<QString>(sim.path) : std::nullopt;
        state->refreshMole();
        ASSERT_TRUE(test::waitUntil([&] { return state->moleAvailable() == found; }));
    }

    QString folder;
    std::shared_ptr<test::FakeQuietPrefs> prefs;
    std::unique_ptr<OperationLogStore> log;
    test::FakeWorkspace workspace;
    std::unique_ptr<Controller> controller;
    // Empty until a run reaches the pause, so testing it for a value tells that the controller is
    // waiting.
    std::function<void()> pending;
    std::unique_ptr<AppState> state;
    // No value means that the engine is not found, which is how a test starts out.
    std::optional<QString> engine;
    test::MoSim sim = test::MoSim::install();
    std::unique_ptr<test::Showcase> stage;
    std::unique_ptr<QuietView> view;
    QList<Controller::Question> questions;
    bool answer = true;
    int windowShown = 0;
    bool reviewAvailable = true;
    int reviews = 0;
};

TEST_F(QuietViewTest, TextsOfTheScreen)
{
    open();
    EXPECT_EQ(child<ThemedLabel>(QStringLiteral("quiet-title"))->text(),
              QStringLiteral("Optimize"));
    EXPECT_EQ(child<BorderedButton>(QStringLiteral("quiet-maintenance"))->text(),
              QStringLiteral("Maintenance preview"));
    EXPECT_EQ(child<BorderedButton>(QStringLiteral("quiet-maintenance"))->symbol(),
              QStringLiteral("waveform.path.ecg"));
    EXPECT_EQ(child<PrimaryKelvoButton>(QStringLiteral("quiet-apply"))->text(),
              QStringLiteral("Apply Quiet…"));
    EXPECT_EQ(child<QAbstractButton>(QStringLiteral("quiet-restore"))->text(),
              QStringLiteral("Restore preferences"));
    EXPECT_EQ(child<QAbstractButton>(QStringLiteral("quiet-clear"))->text(),
              QStringLiteral("Clear"));
    EXPECT_EQ(child<QAbstractButton>(QStringLiteral("quiet-include-profile"))->text(),
              QStringLiteral("Include a removable Kelvo Quiet profile"));
    EXPECT_EQ(child<BorderedButton>(QStringLiteral("quiet-device-management"))->text(),
              QStringLiteral("Open Device Management"));
    EXPECT_EQ(child<ThemedLabel>(QStringLiteral("quiet-status"))->text(),
              Controller::kInitialStatus);
    // A QLabel left on automatic format may read text that looks like markup as rich text. Plain
    // text shows a status message literally, whatever it contains.
    EXPECT_EQ(child<ThemedLabel>(QStringLiteral("quiet-status"))->textFormat(), Qt::PlainText);
    EXPECT_EQ(child<ThemedLabel>(QStringLiteral("quiet-profile-caption"))->text(),
              QStringLiteral("After Apply Quiet, click OK. In Device Management, double-click "
                             "Kelvo Quiet to review and install it."));
    EXPECT_EQ(child<ThemedLabel>(QStringLiteral("quiet-closing-note"))->text(),
              QStringLiteral("Restore keeps later preference changes. To remove restrictions, "
                             "remove Kelvo Quiet under System Settings → General → Device "
                             "Management."));
    auto *restrictions = child<QuietSectionHeader>(QStringLiteral("quiet-section-restrictions"));
    EXPECT_EQ(restrictions->titleLabel()->text(), QStringLiteral("Restrictions"));
    EXPECT_EQ(restrictions->descriptionLabel()->text(),
              QStringLiteral("Optional profile · Review in System Settings · Support varies by "
                             "macOS and device management"));
    auto *preferences = child<QuietSectionHeader>(QStringLiteral("quiet-section-preferences"));
    EXPECT_EQ(preferences->titleLabel()->text(), QStringLiteral("Mac preferences"));
    EXPECT_EQ(preferences->descriptionLabel()->text(),
              QStringLiteral("Saved before applying · Sign out to refresh affected apps"));
    // The restriction cards come first, each section in category order.
    QuietCategoryCard *intelligence = view->card(QuietCategory::Intelligence);
    QuietCategoryCard *typing = view->card(QuietCategory::Typing);
    EXPECT_LT(intelligence->mapTo(view.get(), QPoint()).y(),
              preferences->mapTo(view.get(), QPoint()).y());
    EXPECT_GT(typing->mapTo(view.get(), QPoint()).y(),
              preferences->mapTo(view.get(), QPoint()).y());
    EXPECT_EQ(intelligence->titles(),
              QStringLiteral("Turn off Siri · Disable Writing Tools · Disable Genmoji · Disable "
                             "Image Playground · Block external AI integrations"));
}

TEST_F(QuietViewTest, AChipIsChosenOnlyOnAnExactMatch)
{
    open();
    // Gathers the names of the chosen chips instead of testing one, so a comparison with a
    // one-element list also fails when a second chip is chosen at the same time.
    auto chosen = [&] {
        QStringList names;
        for (const QuietPreset preset : QuietPreset::allCases()) {
            if (view->chip(preset)->chosen()) {
                names << preset.rawValue();
            }
        }
        return names;
    };
    // A new controller starts with the Recommended selection. Other tests build on this, for
    // instance on its 10 choices.
    EXPECT_EQ(chosen(), QStringList{QStringLiteral("Recommended")});
    click(view->chip(QuietPreset::Minimal));
    EXPECT_EQ(controller->selected(), QSet<QString>{QStringLiteral("ShowPathbar")});
    EXPECT_EQ(chosen(), QStringList{QStringLiteral("Minimal")});
    EXPECT_EQ(view->chip(QuietPreset::Minimal)->fillColor(),
              ThemeContext::shared().palette().accent);
    EXPECT_EQ(view->chip(QuietPreset::Minimal)->labelColor(), QColor(Qt::white));
    // Goes past the view and straight to the controller. The selection becomes ShowPathbar plus
    // ShowStatusBar, a superset of Minimal that equals no preset, and the chip must follow without
    // further event processing.
    controller->setChosen(QStringLiteral("ShowStatusBar"), true);
    EXPECT_TRUE(chosen().isEmpty());
    EXPECT_EQ(view->chip(QuietPreset::Minimal)->fillColor(),
              ThemeContext::shared().palette().chipFill);
    click(child<QAbstractButton>(QStringLiteral("quiet-clear")));
    EXPECT_TRUE(controller->selected().isEmpty());
    // An empty selection matches no preset either, so clearing leaves the row without a chosen
    // chip.
    EXPECT_TRUE(chosen().isEmpty());
    click(view->chip(QuietPreset::Focus));
    // The enumerator Focus carries the raw value Extreme, so the code uses one name and the text
    // the other.
    EXPECT_EQ(chosen(), QStringList{QStringLiteral("Extreme")});
    // Dark palettes put black text on the accent.
    ThemeContext::shared().set(WeatherTheme::Storm, false);
    EXPECT_EQ(view->chip(QuietPreset::Focus)->labelColor(), QColor(Qt::black));
    // Choosing a preset touches nothing of the system.
    EXPECT_TRUE(prefs->calls.isEmpty());
    EXPECT_TRUE(questions.isEmpty());
}

TEST_F(QuietViewTest, TheRingCountsWhatAnApplyWouldUse)
{
    open();
    auto *apply = child<PrimaryKelvoButton>(QStringLiteral("quiet-apply"));
    // Recommended holds 10 choices, and with the profile on the restrictions among them count as
    // well as the preferences.
    EXPECT_EQ(view->ring()->count(), 10);
    click(child<QAbstractButton>(QStringLiteral("quiet-clear")));
    EXPECT_EQ(view->ring()->count(), 0);
    // Zero choices give a fraction of 0 and leave nothing to apply, so both the apply button and
    // the profile option are disabled.
    EXPECT_EQ(view->ring()->fraction(), 0);
    EXPECT_FALSE(apply->isEnabled());
    EXPECT_FALSE(child<QAbstractButton>(QStringLiteral("quiet-include-profile"))->isEnabled());
    click(view->chip(QuietPreset::Focus));
    // Extreme selects the full catalog, so the ring shows 34 of 34, a fraction of 1. The click
    // that set it also starts the arc's animation.
    EXPECT_EQ(view->ring()->count(), 34);
    EXPECT_EQ(view->ring()->fraction(), 1);
    EXPECT_TRUE(view->ring()->isAnimating());
    EXPECT_TRUE(apply->isEnabled());
    click(child<QAbstractButton>(QStringLiteral("quiet-include-profile")));
    EXPECT_FALSE(controller->includeProfile());
    // Turning the profile off takes the restrictions out of the count: 34 less 12 restrictions
    // leaves 22 preferences. The denominator stays at 34, so the fraction is 22/34 and not 1.
    EXPECT_EQ(view->ring()->count(), 22);
    EXPECT_DOUBLE_EQ(view->ring()->fraction(), 22.0 / 34.0);
    // Only restrictions with the profile off: nothing to apply, yet the cards still count.
    controller->setSelected({QStringLiteral("allowAssistant"), QStringLiteral("allowGenmoji")});
    EXPECT_EQ(view->ring()->count(), 0);
    EXPECT_FALSE(apply->isEnabled());
    EXPECT_EQ(view->card(QuietCategory::Intelligence)->countText(), QStringLiteral("2 of 5"));
    // The button is disabled here, so the click must not reach the controller, and no question may
    // be recorded.
    click(apply);
    EXPECT_TRUE(questions.isEmpty());

    // Under Reduce Motion the arc jumps.
    Accessibility::shared().setOverride(Accessibility::Setting::ReduceMotion, true);
    // The profile is still off, so of Recommended's 10 choices the 4 preferences remain.
    // shownFraction() is what the arc currently displays, and it has to equal 4/34 straight after
    // the click, with no animation to wait for.
    click(view->chip(QuietPreset::Recommended));
    EXPECT_FALSE(view->ring()->isAnimating());
    EXPECT_DOUBLE_EQ(view->ring()->shownFraction(), 4.0 / 34.0);
}

TEST_F(QuietViewTest, BothFacesOfTheProfileBlock)
{
    open();
    auto *kind = child<SymbolLabel>(QStringLiteral("quiet-profile-kind"));
    auto *caption = child<ThemedLabel>(QStringLiteral("quiet-profile-caption"));
    EXPECT_TRUE(kind->isVisible());
    EXPECT_EQ(kind->text(), QStringLiteral("Signed Kelvo Quiet profile"));
    EXPECT_EQ(kind->symbol(), QStringLiteral("checkmark.seal.fill"));
    // Adding one restriction to Recommended gives a set that matches no ready-made profile. The
    // line therefore switches from signed to custom and unsigned, with a warning symbol.
    controller->setChosen(QStringLiteral("allowAssistant"), true);
    EXPECT_EQ(kind->text(), QStringLiteral("Custom profile · Unsigned. Choose Recommended or "
                                           "Extreme for a signed profile."));
    EXPECT_EQ(kind->symbol(), QStringLiteral("exclamationmark.triangle"));
    click(view->chip(QuietPreset::Focus));
    EXPECT_EQ(kind->text(), QStringLiteral("Signed Kelvo Quiet profile"));
    // Off, or no restriction chosen: both lines go.
    click(child<QAbstractButton>(QStringLiteral("quiet-include-profile")));
    EXPECT_FALSE(kind->isVisible());
    EXPECT_FALSE(caption->isVisible());
    click(child<QAbstractButton>(QStringLiteral("quiet-include-profile")));
    EXPECT_TRUE(kind->isVisible());
    // Minimal is the path bar preference alone. With no restriction chosen there is no profile to
    // describe, so the lines go although the option itself is switched on, and the option is
    // disabled.
    click(view->chip(QuietPreset::Minimal));
    EXPECT_FALSE(kind->isVisible());
    EXPECT_FALSE(caption->isVisible());
    EXPECT_FALSE(child<QAbstractButton>(QStringLiteral("quiet-include-profile"))->isEnabled());

    click(child<BorderedButton>(QStringLiteral("quiet-device-management")));
    EXPECT_EQ(workspace.opened.size(), 1);
    // Both settings addresses are made to fail, so the button has nowhere left to go and the view
    // must report that in the status line. The earlier click opened exactly one.
    workspace.fail = {
        QStringLiteral("x-apple.systempreferences:com.apple.Profiles-Settings.extension"),
        QStringLiteral("x-apple.systempreferences:com.apple.preferences."
                       "configurationprofiles")};
    click(child<BorderedButton>(QStringLiteral("quiet-device-management")));
    EXPECT_EQ(child<ThemedLabel>(QStringLiteral("quiet-status"))->text(),
              Controller::kNoPaneStatus);
}

TEST_F(QuietViewTest, CountsAndBordersFollowTheSelection)
{
    open();
    click(child<QAbstractButton>(QStringLiteral("quiet-clear")));
    for (const QuietCategory category : QuietCategory::allCases()) {
        EXPECT_FALSE(view->card(category)->bordered());
        EXPECT_TRUE(view->card(category)->countText().startsWith(QStringLiteral("0 of ")));
    }
    click(child<QAbstractButton>(QStringLiteral("quiet-include-profile")));
    click(view->chip(QuietPreset::Focus));
    // Indexed by the category's numeric value, so the list must keep the order of the categories.
    // The first three are the restrictions, 5 + 3 + 4 = 12, and the rest the preferences, 3 + 7 +
    // 7 + 5 = 22, together the 34 of the ring. A card counts its choices whether or not the
    // profile is on.
    const QStringList counts{"5 of 5", "3 of 3", "4 of 4", "3 of 3", "7 of 7", "7 of 7", "5 of 5"};
    for (const QuietCategory category : QuietCategory::allCases()) {
        EXPECT_EQ(view->card(category)->countText(), counts.at(int(category.value())));
        EXPECT_TRUE(view->card(category)->bordered());
    }
}

TEST_F(QuietViewTest, ASwitchInASheetUnchoosesThePreset)
{
    open();
    click(view->card(QuietCategory::Finder));
    // The sheet appears asynchronously, so the pointer alone is not enough: the test waits until
    // it exists and is visible before using it.
    ASSERT_TRUE(
        test::waitUntil([&] { return view->optionsSheet() && view->optionsSheet()->isVisible(); }));
    EXPECT_EQ(view->active(), QuietCategory::Finder);
    QuietOptionsSheet *sheet = view->optionsSheet();
    EXPECT_EQ(sheet->width(), QuietOptionsSheet::kWidth);
    EXPECT_EQ(sheet->findChild<QLabel *>(QStringLiteral("quiet-options-explanation"))->text(),
              QStringLiteral("Review changes on the main screen before applying. Kelvo saves "
                             "your previous values for Restore."));
    QStringList titles, on;
    for (KelvoSwitch *toggle : sheet->switches()) {
        titles << toggle->text();
        if (toggle->isChecked()) {
            on << toggle->text();
        }
    }
    EXPECT_EQ(titles,
              (QStringList{"Show desktop icons", "Show external disks on the desktop",
                           "Show connected servers on the desktop", "Show file extensions",
                           "Show the path bar", "Show the status bar", "Show hidden files"}));
    // These two are Recommended's share of the Finder category, which is why the card reads 2 of
    // 7.
    EXPECT_EQ(on, (QStringList{"Show file extensions", "Show the path bar"}));
    EXPECT_EQ(view->card(QuietCategory::Finder)->countText(), QStringLiteral("2 of 7"));

    KelvoSwitch *pathbar =
        sheet->findChild<KelvoSwitch *>(QStringLiteral("quiet-option-ShowPathbar"));
    // Switching the path bar off drops the card from 2 to 1 and the ring from 10 to 9. Switching
    // it on again restores the exact set, so the chip is chosen again without a click on it.
    click(pathbar);
    EXPECT_FALSE(controller->selected().contains(QStringLiteral("ShowPathbar")));
    EXPECT_FALSE(view->chip(QuietPreset::Recommended)->chosen());
    EXPECT_EQ(view->card(QuietCategory::Finder)->countText(), QStringLiteral("1 of 7"));
    EXPECT_EQ(view->ring()->count(), 9);
    click(pathbar);
    EXPECT_TRUE(view->chip(QuietPreset::Recommended)->chosen());
    click(sheet->findChild<KelvoSwitch *>(QStringLiteral("quiet-option-AppleShowAllFiles")));
    EXPECT_FALSE(view->chip(QuietPreset::Recommended)->chosen());
    // Choosing the preset again chooses its chip again.
    click(view->chip(QuietPreset::Recommended));
    // The sheet is still open while the preset is chosen, so its switches have to follow the
    // controller as well as write to it.
    EXPECT_FALSE(sheet->findChild<KelvoSwitch *>(QStringLiteral("quiet-option-AppleShowAllFiles"))
                     ->isChecked());
    EXPECT_TRUE(view->chip(QuietPreset::Recommended)->chosen());
    EXPECT_TRUE(prefs->calls.isEmpty());
}

TEST_F(QuietViewTest, ReturnClosesASheetAndKeepsItsChoice)
{
    open();
    for (const QuietCategory category : QuietCategory::allCases()) {
        view->openOptions(category);
        ASSERT_TRUE(test::waitUntil(
            [&] { return view->optionsSheet() && view->optionsSheet()->isVisible(); }));
        QuietOptionsSheet *sheet = view->optionsSheet();
        EXPECT_EQ(sheet->findChild<QLabel *>(QStringLiteral("quiet-options-title"))->text(),
                  category.rawValue());
        EXPECT_EQ(sheet->findChild<QLabel *>(QStringLiteral("quiet-options-explanation"))->text(),
                  QuietOptionsSheet::explanation(category));
        if (category.profile()) {
            EXPECT_TRUE(QuietOptionsSheet::explanation(category).startsWith(
                QStringLiteral("These options generate a removable profile.")));
        } else {
            EXPECT_TRUE(QuietOptionsSheet::explanation(category).startsWith(
                QStringLiteral("Review changes on the main screen")));
        }
        sheet->switches().first()->toggle();
        // Read after the toggle rather than assumed, because the first switch may start on or off
        // depending on the category. The value is copied now, since the sheet is gone by the time
        // it is compared.
        const bool chosen = sheet->switches().first()->isChecked();
        auto *done = sheet->findChild<QPushButton *>(QStringLiteral("quiet-options-done"));
        EXPECT_EQ(done->text(), QStringLiteral("Done"));
        EXPECT_TRUE(done->isDefault());
        // The key goes to the sheet and not to the button. Return reaches Done because it is the
        // dialog's default button.
        QTest::keyClick(sheet, Qt::Key_Return);
        ASSERT_TRUE(test::waitUntil([&] { return !view->optionsSheet(); }));
        EXPECT_FALSE(view->active());
        QString key;
        // The first switch of a sheet belongs to the first catalog entry of its category. Finding
        // that key here ties the toggled switch to the controller's selection and so proves that
        // closing did not undo the choice.
        for (const QuietTweak &tweak : QuietAICatalog::tweaks()) {
            if (tweak.category == category) {
                key = tweak.key;
                break;
            }
        }
        EXPECT_EQ(controller->selected().contains(key), chosen) << key.toStdString();
    }
}

TEST_F(QuietViewTest, ShortcutsInOrderAndWhatTheyDo)
{
    open();
    const QList<QuietShortcutCard *> &cards = view->shortcuts();
    ASSERT_EQ(cards.size(), 3);
    const std::tuple<const char *, const char *, const char *> table[] = {
        {"Background Items", "switch.2", "Review login apps and background services"},
        {"Storage", "internaldrive",
         "Review AI caches and logs in Sweep. System models stay protected."},
        {"Undo", "arrow.uturn.backward", "Restore local preferences saved by Kelvo"},
    };
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(cards[i]->title(), QString::fromUtf8(std::get<0>(table[i])));
        EXPECT_EQ(cards[i]->symbol(), QString::fromUtf8(std::get<1>(table[i])));
        EXPECT_EQ(cards[i]->description(), QString::fromUtf8(std::get<2>(table[i])));
    }
    EXPECT_LT(cards[0]->x(), cards[1]->x());
    EXPECT_LT(cards[1]->x(), cards[2]->x());

    // The request is raised before the tab changes, so the target screen sees it.
    QList<std::pair<bool, bool>> seen;
    // Samples both request flags at the moment the tab changes. Checking them after the click
    // would not reveal whether they were raised too late for a screen that reacts to the signal.
    QObject::connect(state.get(), &AppState::selectedTabChanged, state.get(),
                     [&] { seen << std::pair(state->requestStartup(), state->requestAI()); });
    click(cards[0]);
    EXPECT_EQ(state->selectedTab(), AppState::Tab::Apps);
    click(cards[1]);
    EXPECT_EQ(state->selectedTab(), AppState::Tab::Sweep);
    // The first click raises the startup request alone. Nothing in this test consumes it, so it is
    // still set when the Storage click adds the AI request, which gives true and true.
    EXPECT_EQ(seen, (QList<std::pair<bool, bool>>{{true, false}, {true, true}}));
    EXPECT_EQ(windowShown, 2);

    // Undo is Restore: it asks first.
    click(cards[2]);
    ASSERT_TRUE(test::waitUntil([&] { return !questions.isEmpty(); }));
    EXPECT_EQ(questions.first().message, QStringLiteral("Restore preferences?"));
    // The question is answered with yes, but nothing had been applied and saved before. The
    // restore therefore runs through and reports 0 changes instead of failing.
    EXPECT_EQ(child<ThemedLabel>(QStringLiteral("quiet-status"))->text(),
              QStringLiteral("0 preferences changed. Sign out and back in to refresh affected "
                             "apps. Remove profiles separately in Device Management."));
}

TEST_F(QuietViewTest, EverythingIsDisabledWhileBusy)
{
    open();
    // Starts as true so that a false afterwards proves two things: the question was asked, and the
    // column was already disabled at that moment.
    bool enabledWhileAsked = true;
    view->setConfirm([&](const Controller::Question &) {
        enabledWhileAsked = view->column()->isEnabled();
        return true;
    });
    click(child<PrimaryKelvoButton>(QStringLiteral("quiet-apply")));
    // The default selection includes restrictions with the profile on, so the run stops at the
    // pause. Once pending is set, the controller is held in its busy state.
    ASSERT_TRUE(test::waitUntil([&] { return bool(pending); }));
    EXPECT_FALSE(enabledWhileAsked);
    EXPECT_FALSE(view->column()->isEnabled());
    for (QWidget *control :
         {static_cast<QWidget *>(view->chip(QuietPreset::Minimal)),
          static_cast<QWidget *>(view->card(QuietCategory::Typing)),
          static_cast<QWidget *>(view->shortcuts().first()),
          static_cast<QWidget *>(child<QAbstractButton>(QStringLiteral("quiet-include-profile"))),
          static_cast<QWidget *>(child<QAbstractButton>(QStringLiteral("quiet-restore")))}) {
        EXPECT_FALSE(control->isEnabled()) << control->objectName().toStdString();
    }
    // A click on a disabled chip must leave the selection as it was, otherwise the choices could
    // change under a run in progress.
    click(view->chip(QuietPreset::Minimal));
    EXPECT_EQ(controller->selected(), QuietAICatalog::presetIDs(QuietPreset::Recommended));
    EXPECT_TRUE(child<ThemedLabel>(QStringLiteral("quiet-status"))
                    ->text()
                    .endsWith(Controller::kProfileOpenedNote));
    // Empties the member before the continuation runs, so the callback is free to store a new one
    // without overwriting the function being executed.
    auto done = std::exchange(pending, {});
    done();
    EXPECT_TRUE(view->column()->isEnabled());
    // Recommended's 10 choices include 6 restrictions, which go into the profile. That leaves 4
    // preferences to write, and the whole run makes one log entry.
    EXPECT_EQ(prefs->calls.filter(QStringLiteral("write")).size(), 4);
    ASSERT_EQ(log->entries().size(), 1);
}

TEST_F(QuietViewTest, HoverLiftsACardUnlessReduceMotion)
{
    open();
    QuietCategoryCard *card = view->card(QuietCategory::Privacy);
    // The hover is simulated with a synthetic event, so the test does not depend on where the real
    // pointer is. The same event object is sent again further down.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(card, &enter);
    EXPECT_EQ(view->hovered(), QuietCategory::Privacy);
    EXPECT_TRUE(card->lifted());
    EXPECT_TRUE(card->isAnimating());
    // isAnimating() ends when the lift has arrived, so the final height is checked after that,
    // with a limit of 2000 ms in case it does not settle.
    ASSERT_TRUE(test::waitUntil([&] { return !card->isAnimating(); }, 2000));
    EXPECT_DOUBLE_EQ(card->lift(), QuietCategoryCard::kLift);
    EXPECT_FALSE(view->card(QuietCategory::Apps)->lifted());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(card, &leave);
    EXPECT_FALSE(view->hovered());
    EXPECT_TRUE(card->isAnimating());
    ASSERT_TRUE(test::waitUntil([&] { return !card->isAnimating(); }, 2000));
    EXPECT_DOUBLE_EQ(card->lift(), 0);

    Accessibility::shared().setOverride(Accessibility::Setting::ReduceMotion, true);
    QApplication::sendEvent(card, &enter);
    // Reduce Motion suppresses the movement but not the tracking: the view still knows which card
    // is under the pointer.
    EXPECT_EQ(view->hovered(), QuietCategory::Privacy);
    EXPECT_FALSE(card->lifted());
    EXPECT_FALSE(card->isAnimating());
    EXPECT_DOUBLE_EQ(card->lift(), 0);
    // Reduce Motion coming on while a card is lifted lowers it at once.
    Accessibility::shared().setOverride(Accessibility::Setting::ReduceMotion, false);
    // No new enter event is sent. The card is still hovered, so switching Reduce Motion off is
    // enough to make it rise to full lift.
    ASSERT_TRUE(test::waitUntil([&] { return !card->isAnimating(); }, 2000));
    EXPECT_DOUBLE_EQ(card->lift(), QuietCategoryCard::kLift);
    Accessibility::shared().setOverride(Accessibility::Setting::ReduceMotion, true);
    // Checked without a wait, because the card must drop at once and not animate its way down.
    EXPECT_FALSE(card->isAnimating());
    EXPECT_DOUBLE_EQ(card->lift(), 0);
}

TEST_F(QuietViewTest, MaintenanceSheetWithoutAndWithTheEngine)
{
    // Set before open(), so the view is built with the engine already known to be absent.
    findEngine(false);
    open();
    click(child<BorderedButton>(QStringLiteral("quiet-maintenance")));
    EXPECT_TRUE(view->maintenance());
    // qobject_cast gives null for a dialog of another type, so the following assertion checks
    // which sheet was chosen as well as that one exists.
    auto *setup = qobject_cast<QuietEngineSetupSheet *>(view->maintenanceSheet());
    ASSERT_NE(setup, nullptr);
    ASSERT_TRUE(test::waitUntil([&] { return setup->isVisible(); }));
    EXPECT_EQ(setup->width(), QuietEngineSetupSheet::kWidth);
    auto *close = setup->findChild<QPushButton *>(QStringLiteral("quiet-engine-setup-close"));
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->text(), QStringLiteral("Close"));
    close->click();
    ASSERT_TRUE(test::waitUntil([&] { return !view->maintenanceSheet(); }));
    EXPECT_FALSE(view->maintenance());
    // The set-up card alone must not cause a review to be created.
    EXPECT_EQ(reviews, 0);

    // The engine turns up while the set-up card is shown: the review takes its place.
    click(child<BorderedButton>(QStringLiteral("quiet-maintenance")));
    ASSERT_NE(qobject_cast<QuietEngineSetupSheet *>(view->maintenanceSheet()), nullptr);
    findEngine(true);
    ASSERT_TRUE(test::waitUntil([&] {
        return view->maintenanceSheet() &&
               view->maintenanceSheet()->objectName() == QStringLiteral("maintenance-review");
    }));
    // The flag has to survive the exchange: the set-up card closing must not be taken for the user
    // dismissing the maintenance sheet.
    EXPECT_TRUE(view->maintenance());
    EXPECT_EQ(reviews, 1);
    view->maintenanceSheet()->reject();
    ASSERT_TRUE(test::waitUntil([&] { return !view->maintenance(); }));

    // Each opening is a new review.
    click(child<BorderedButton>(QStringLiteral("quiet-maintenance")));
    EXPECT_EQ(reviews, 2);
    view->maintenanceSheet()->reject();
    ASSERT_TRUE(test::waitUntil([&] { return !view->maintenance(); }));

    // Without a review to show, nothing opens and nothing stays set.
    reviewAvailable = false;
    // The factory returns null this time. The flag must fall back to false, or the view would
    // claim a sheet that is not there.
    click(child<BorderedButton>(QStringLiteral("quiet-maintenance")));
    EXPECT_FALSE(view->maintenance());
    EXPECT_FALSE(view->maintenanceSheet());
}

// The screen's own services present the Tune maintenance sheet, which previews at once.
TEST_F(QuietViewTest, TheMaintenancePreviewIsTheMaintenanceReview)
{
    findEngine(true);
    stage = std::make_unique<test::Showcase>(QSize(1108, 900));
    stage->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(stage.get()));
    view = std::make_unique<QuietView>(*controller, *state, stage.get());
    stage->column->addWidget(view.get());
    view->show();
    click(child<BorderedButton>(QStringLiteral("quiet-maintenance")));
    auto *review = qobject_cast<MaintenanceReview *>(view->maintenanceSheet());
    ASSERT_NE(review, nullptr);
    ASSERT_TRUE(test::waitUntil([&] { return review->isVisible(); }));
    EXPECT_EQ(review->size(), QSize(MaintenanceReview::kWidth, MaintenanceReview::kHeight));
    // The preview is already running when the sheet appears, and the task list is checked once it
    // is done. The limit of 30000 ms is far longer than the other waits here, since a whole
    // preview has to finish.
    ASSERT_TRUE(test::waitUntil([&] { return !review->model()->busy(); }, 30000));
    EXPECT_FALSE(review->model()->tasks().isEmpty());
    EXPECT_TRUE(review->model()->canApply());
    review->reject();
    ASSERT_TRUE(test::waitUntil([&] { return !view->maintenance(); }));
    EXPECT_FALSE(view->maintenanceSheet());
}

TEST_F(QuietViewTest, TheSetUpCardOfTheMaintenanceSheet)
{
    findEngine(false);
    open();
    view->openMaintenance();
    auto *setup = qobject_cast<QuietEngineSetupSheet *>(view->maintenanceSheet());
    ASSERT_NE(setup, nullptr);
    bool found = false;
    // Looks for the exact message among the labels inside the card, so the check does not depend
    // on an object name or on where the label sits.
    for (QLabel *label : setup->card()->findChildren<QLabel *>()) {
        found = found || label->text() == QStringLiteral("Set up the Kelvo engine to preview "
                                                         "maintenance.");
    }
    EXPECT_TRUE(found);
    ASSERT_TRUE(test::waitUntil([&] { return setup->isVisible(); }));
    EXPECT_TRUE(test::saveGrab(*setup, QStringLiteral("quiet-engine-setup")));
    setup->reject();
}

TEST_F(QuietViewTest, ApplyAsksAndReportsThroughTheStatus)
{
    open();
    // Two preferences and no restriction, so this run involves no profile.
    controller->setSelected({QStringLiteral("ShowPathbar"), QStringLiteral("show-recents")});
    answer = false;
    click(child<PrimaryKelvoButton>(QStringLiteral("quiet-apply")));
    // With the answer no, the question is recorded but the status keeps its initial text, which
    // shows that a refusal leaves no trace on the screen.
    ASSERT_TRUE(test::waitUntil([&] { return questions.size() == 1; }));
    EXPECT_EQ(questions.first().message, QStringLiteral("Apply these choices?"));
    // The selection is an unordered set, yet the titles must come out in a fixed order for this
    // comparison to hold.
    EXPECT_EQ(questions.first().informativeText,
              QStringLiteral("Show the path bar · Hide recent apps"));
    EXPECT_EQ(child<ThemedLabel>(QStringLiteral("quiet-status"))->text(),
              Controller::kInitialStatus);
    answer = true;
    click(child<PrimaryKelvoButton>(QStringLiteral("quiet-apply")));
    ASSERT_TRUE(test::waitUntil([&] { return questions.size() == 2; }));
    // The test does not call pending, so this final status also shows that a run without a profile
    // completes without waiting at the pause.
    EXPECT_EQ(child<ThemedLabel>(QStringLiteral("quiet-status"))->text(),
              QStringLiteral("2 preferences changed. Sign out and back in to refresh affected "
                             "apps."));
    EXPECT_TRUE(view->column()->isEnabled());
}

// A screen replaced while its alert is up leaves the run to finish on its own.
TEST_F(QuietViewTest, TheControllerAsksOnlyALiveScreen)
{
    open();
    view.reset();
    // With the view gone there is nobody to answer. The run must end as after a refusal: not busy,
    // status unchanged and preferences untouched.
    controller->perform(false);
    EXPECT_FALSE(controller->busy());
    EXPECT_EQ(controller->status(), Controller::kInitialStatus);
    EXPECT_TRUE(prefs->calls.isEmpty());
}

TEST_F(QuietViewTest, GrabsTheScreenAndASheetInTwoThemes)
{
    for (const auto &[theme, day, name] : {std::tuple{WeatherTheme::Clear, true, "clear-day"},
                                           {WeatherTheme::Storm, false, "storm-night"}}) {
        ThemeContext::shared().set(theme, day);
        // A stage 1500 high instead of the usual 900 brings more of the screen into the picture
        // without scrolling.
        open(QSize(1108, 1500));
        controller->setSelected(QuietAICatalog::presetIDs(QuietPreset::Recommended));
        QApplication::processEvents();
        // Leaves running animations time to settle, so that the picture does not catch them
        // halfway.
        QTest::qWait(400);
        EXPECT_TRUE(test::saveGrab(*stage, QStringLiteral("quiet-%1").arg(name)));
        view->openOptions(QuietCategory::Intelligence);
        ASSERT_TRUE(test::waitUntil(
            [&] { return view->optionsSheet() && view->optionsSheet()->isVisible(); }));
        EXPECT_TRUE(
            test::saveGrab(*view->optionsSheet(), QStringLiteral("quiet-options-%1").arg(name)));
        view->optionsSheet()->accept();
        // The next round calls open() again, so the view has to go before the stage here too.
        view.reset();
        stage.reset();
    }
}

} // namespace
} // namespace kelvo
