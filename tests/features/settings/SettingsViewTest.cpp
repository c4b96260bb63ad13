/*
 * Drives a real settings view through clicks and picked menu actions, then checks the result in
 * the stored settings, in the app state and its services, and in the visible text. The fixture
 * builds a new app state for each test and routes its gate, weather, whitelist and engine lookup
 * to objects the test controls. A test then calls open(), which places the view in a shown window,
 * and finds widgets by object name. Settings, theme and activation policy are shared by the whole
 * process, so they are reset around each test.
 */
#include "features/settings/SettingsView.h"

#include "core/safety/OperationLogStore.h"
#include "core/safety/WhitelistStore.h"
#include "core/services/KelvoRenderGate.h"
#include "core/services/WeatherService.h"
#include "design/BorderedButton.h"
#include "design/Grab.h"
#include "design/KelvoSwitch.h"
#include "design/PrimaryKelvoButton.h"
#include "design/Showcase.h"
#include "design/ThemeContext.h"
#include "design/ThemedLabel.h"
#include "features/settings/SettingsPicker.h"
#include "platform/AppActivation.h"
#include "state/AppState.h"
#include "support/AsyncWait.h"
#include "support/FakeLocation.h"
#include "support/MoSim.h"
#include "support/TestEnvironment.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSettings>
#include <QTest>

#include <gtest/gtest.h>

namespace kelvo {
namespace {

// Always reports low power mode as off, so the gate built on it doesn't depend on the power state
// of the machine running the tests.
class SteadyPower : public LowPowerMode
{
public:
    bool isEnabled() const override { return false; }
};

// Declaration order matters here: members are destroyed in reverse, so the view goes before the
// stage and state it was built on, and the state goes before the weather, whitelist and gate its
// callbacks refer to.
class SettingsViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Cleared before the state is built, because a new AppState reads stored choices such as
        // the graph style.
        QSettings().clear();
        ThemeContext::shared().set(WeatherTheme::Clear, true);
        AppActivation::shared().setPolicy(ActivationPolicy::Regular);
        auto fake = std::make_unique<test::FakeLocation>();
        // The raw pointer is taken before the move, since the weather service owns the fake from
        // the next line on. It stays usable only as long as that service lives.
        location = fake.get();
        weather = std::make_unique<WeatherService>(std::move(fake));
        whitelist =
            std::make_unique<WhitelistStore>(test::makeTempDir() + QStringLiteral("/whitelist"));
        // A copy of the shared set: the four entries assigned below are replaced, and the rest
        // keep their shared versions.
        AppState::Services services = AppState::sharedServices();
        // The explicit reference return types matter. Without them these lambdas would deduce a
        // value type and try to return a copy instead of the fixture's own object.
        services.renderGate = [this]() -> KelvoRenderGate & { return gate; };
        services.weather = [this]() -> WeatherService & { return *weather; };
        services.whitelist = [this]() -> WhitelistStore & { return *whitelist; };
        // Reads engine at the time of each call, so a test can change what the next lookup finds
        // after the state has been built.
        services.resolveEngine = [this] {
            ++lookups;
            return engine;
        };
        state = std::make_unique<AppState>(services);
        ThemeContext::shared().follow(*state);
    }
    void TearDown() override
    {
        // The view is a child widget of the stage, and a parent deletes its children. Freeing the
        // view first detaches it, so it isn't deleted a second time by its unique_ptr.
        view.reset();
        stage.reset();
        // The theme context outlives the fixture, so it is pointed back at the shared state before
        // this test's state is destroyed.
        ThemeContext::shared().follow(AppState::shared());
        AppActivation::shared().setPolicy(ActivationPolicy::Regular);
        QSettings().clear();
    }

    // Must run before any helper that looks inside the view. It returns void because ASSERT_TRUE
    // leaves the function with a plain return.
    void open(QSize size = QSize(720, 1700))
    {
        stage = std::make_unique<test::Showcase>(size);
        stage->show();
        // A widget counts as visible only when its ancestors are shown too, so the isVisible()
        // checks in the tests depend on this window being up.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(stage.get()));
        SettingsView::Services services;
        // Records the requested anchor instead of opening a system pane.
        services.openPrivacy = [this](const QString &anchor) { opened << anchor; };
        // Counts the call and still passes it on to AppActivation, so a test can also check the
        // policy that results.
        services.showMainWindow = [this] {
            ++windowShown;
            AppActivation::shared().showMainWindow();
        };
        view = std::make_unique<SettingsView>(*state, services, stage.get());
        stage->column->addWidget(view.get());
        view->show();
        QApplication::processEvents();
    }

    // Searches the whole widget tree, hidden widgets included. A missing name is reported as a
    // test failure that names it.
    template <typename T> T *child(const char *name) const
    {
        T *found = view->findChild<T *>(QString::fromLatin1(name));
        EXPECT_TRUE(found) << name;
        return found;
    }
    QAbstractButton *button(const char *name) const { return child<QAbstractButton>(name); }
    // Chooses an option from the picker's menu, as a click on it would.
    void pick(const char *picker, const QString &title)
    {
        // Triggering the action directly avoids popping up the menu, which would need real mouse
        // input. Titles are compared exactly, and the first match ends the search.
        for (QAction *action : child<SettingsPicker>(picker)->menu()->actions()) {
            if (action->text() == title) {
                action->trigger();
                return;
            }
        }
        ADD_FAILURE() << "no option " << title.toStdString();
    }
    QStringList paths() const
    {
        QStringList shown;
        // All path rows use the same object name, so this collects one text per row, and the tests
        // compare the order as well.
        for (QLabel *label : view->findChildren<QLabel *>(QStringLiteral("settings-path"))) {
            shown << label->text();
        }
        return shown;
    }

    // Declared before the gate, which keeps a pointer to it.
    SteadyPower power;
    KelvoRenderGate gate{&power};
    test::FakeLocation *location = nullptr;
    std::unique_ptr<WeatherService> weather;
    std::unique_ptr<WhitelistStore> whitelist;
    std::unique_ptr<AppState> state;
    // No value means that no engine is found, which is the starting point of each test.
    std::optional<QString> engine;
    int lookups = 0;
    int windowShown = 0;
    QStringList opened;
    std::unique_ptr<test::Showcase> stage;
    std::unique_ptr<SettingsView> view;
};

TEST_F(SettingsViewTest, SwitchesWriteTheirKeysAndActAtOnce)
{
    open();
    KelvoSwitch *hide = child<KelvoSwitch>("settings-hide-dock");
    EXPECT_FALSE(hide->isChecked());
    hide->click();
    EXPECT_TRUE(QSettings().value("hideDockIcon").toBool());
    EXPECT_EQ(AppActivation::shared().policy(), ActivationPolicy::Accessory);
    // Open Doctor brings the main window forward with the regular policy.
    button("settings-open-doctor")->click();
    // The Dock icon setting is still on at this point, so the return to the regular policy checked
    // below comes from showing the window and not from the switch.
    EXPECT_EQ(state->selectedTab(), AppState::Tab::Doctor);
    EXPECT_EQ(windowShown, 1);
    EXPECT_EQ(AppActivation::shared().policy(), ActivationPolicy::Regular);
    EXPECT_EQ(state->doctorRun(), 0); // it asks for no check
    hide->click();
    EXPECT_FALSE(QSettings().value("hideDockIcon").toBool());
    EXPECT_EQ(AppActivation::shared().policy(), ActivationPolicy::Regular);

    KelvoSwitch *stay = child<KelvoSwitch>("settings-stay-in-menu-bar");
    EXPECT_TRUE(stay->isChecked()); // the default
    stay->click();
    EXPECT_FALSE(QSettings().value("stayInMenuBar").toBool());
    EXPECT_FALSE(state->stayInMenuBar());

    KelvoSwitch *approximate = child<KelvoSwitch>("settings-approximate");
    EXPECT_EQ(approximate->text(),
              QStringLiteral("Use approximate IP weather if location is unavailable"));
    approximate->click();
    EXPECT_TRUE(weather->approximate());
    EXPECT_TRUE(QSettings().value("weatherIPOptIn").toBool());

    button("settings-app-management")->click();
    // Comparing the whole list also proves that none of the earlier clicks asked for a privacy
    // pane.
    EXPECT_EQ(opened, QStringList{"AppBundles"});
}

TEST_F(SettingsViewTest, FanPreferenceOptionsInOrder)
{
    open();
    SettingsPicker *fan = child<SettingsPicker>("settings-fan");
    QStringList titles;
    QStringList values;
    for (const SettingsPicker::Option &option : fan->options()) {
        titles << option.title;
        values << option.value;
    }
    EXPECT_EQ(titles, (QStringList{"Cool", "Max", "Auto"}));
    EXPECT_EQ(values, (QStringList{"cool", "max", "auto"}));
    EXPECT_EQ(fan->button()->text(), QStringLiteral("Auto"));
    // The first pair is spelled out because the element type is deduced from it. Starting from
    // Auto, the order makes each pick a real change: Auto to Cool, Cool to Max, Max back to Auto.
    for (const auto &[title, value] :
         {std::pair{"Cool", "cool"}, {"Max", "max"}, {"Auto", "auto"}}) {
        pick("settings-fan", QString::fromLatin1(title));
        EXPECT_EQ(QSettings().value("fanPreference").toString(), QString::fromLatin1(value));
        EXPECT_EQ(fan->button()->text(), QString::fromLatin1(title));
    }
}

TEST_F(SettingsViewTest, ManualThemeStaysUntilAutoReturns)
{
    open();
    button("settings-theme-storm")->click();
    EXPECT_EQ(state->resolvedTheme(), WeatherTheme::Storm);
    EXPECT_EQ(ThemeContext::shared().theme(), WeatherTheme::Storm);
    EXPECT_FALSE(state->themeMode().isAuto());
    WeatherSnapshot rain;
    rain.theme = WeatherTheme::Rain;
    rain.summary = QStringLiteral("Rain · 12°C");
    // New weather replaces the summary but must leave the manual theme alone.
    state->applyWeather(rain);
    EXPECT_EQ(state->resolvedTheme(), WeatherTheme::Storm);
    EXPECT_EQ(child<QLabel>("settings-weather-summary")->text(), QStringLiteral("Rain · 12°C"));
    button("settings-theme-auto")->click();
    EXPECT_TRUE(state->themeMode().isAuto());
    // The rain snapshot went straight to the state and not through the weather service, so Auto is
    // compared with the service's own last theme.
    EXPECT_EQ(state->resolvedTheme(), weather->lastTheme());
    EXPECT_FALSE(QSettings().contains("themeMode")); // the choice is not stored

    const QStringList labels{"Clear", "Cloudy", "Rain", "Winter", "Autumn", "Storm"};
    const QStringList symbols{"sun.max.fill", "snowflake", "cloud.bolt.rain.fill"};
    for (const QString &label : labels) {
        // Object names come from the lower-case label: "Cloudy" gives "settings-theme-cloudy".
        const QString name = QStringLiteral("settings-theme-") + label.toLower();
        auto *theme = view->findChild<BorderedButton *>(name);
        ASSERT_TRUE(theme) << name.toStdString();
        EXPECT_EQ(theme->text(), label);
    }
    EXPECT_EQ(view->findChild<BorderedButton *>("settings-theme-winter")->symbol(), "snowflake");
    EXPECT_EQ(view->findChild<BorderedButton *>("settings-theme-storm")->symbol(),
              "cloud.bolt.rain.fill");
}

TEST_F(SettingsViewTest, ProtectedPathsAddTrimmedAndRemove)
{
    open();
    QLineEdit *field = child<QLineEdit>("settings-path-field");
    EXPECT_EQ(field->placeholderText(), QStringLiteral("Path"));
    field->setText(QStringLiteral("  ~/Projects  "));
    button("settings-path-add")->click();
    // Only the outer spaces go; the tilde is stored as typed and not expanded to the home folder.
    EXPECT_EQ(whitelist->entries(), QStringList{"~/Projects"});
    EXPECT_EQ(paths(), QStringList{"~/Projects"});
    EXPECT_TRUE(field->text().isEmpty());

    button("settings-path-add")->click(); // an empty field adds nothing
    EXPECT_EQ(whitelist->entries(), QStringList{"~/Projects"});

    field->setText(QStringLiteral("~/Music"));
    QTest::keyClick(field, Qt::Key_Return); // Return adds nothing
    EXPECT_EQ(whitelist->entries(), QStringList{"~/Projects"});
    EXPECT_EQ(field->text(), QStringLiteral("~/Music"));
    button("settings-path-add")->click();
    EXPECT_EQ(paths(), (QStringList{"~/Projects", "~/Music"}));
    EXPECT_FALSE(child<QLabel>("settings-path-error")->isVisible());

    // The remove buttons share one name, so the first belongs to the top row. Removing
    // "~/Projects" leaves "~/Music".
    view->findChildren<QAbstractButton *>(QStringLiteral("settings-path-remove")).first()->click();
    EXPECT_EQ(whitelist->entries(), QStringList{"~/Music"});
    EXPECT_EQ(paths(), QStringList{"~/Music"});
}

TEST_F(SettingsViewTest, LocationStates)
{
    open();
    // Each status shows either a label or a button, never both.
    struct Case
    {
        LocationAuthorization status;
        QString label;  // empty: no label
        QString button; // empty: no button
    };
    const Case cases[] = {
        {LocationAuthorization::Denied, "", "Open Location Settings"},
        {LocationAuthorization::Restricted, "Location restricted", ""},
        {LocationAuthorization::Authorized, "Location enabled", ""},
        {LocationAuthorization::NotDetermined, "", "Enable Location"},
    };
    for (const Case &c : cases) {
        location->status = c.status;
        // Setting the fake's field announces nothing by itself; this call makes the service look
        // at the status again.
        weather->checkOnReturn();
        QApplication::processEvents();
        auto *label = child<SymbolLabel>("settings-location-label");
        auto *action = child<PrimaryKelvoButton>("settings-location-button");
        // Both widgets exist in every state, so visibility is what tells the states apart.
        EXPECT_EQ(label->isVisible(), !c.label.isEmpty()) << c.label.toStdString();
        if (!c.label.isEmpty()) {
            EXPECT_EQ(label->text(), c.label);
        }
        EXPECT_EQ(action->isVisible(), !c.button.isEmpty()) << c.button.toStdString();
        if (!c.button.isEmpty()) {
            EXPECT_EQ(action->text(), c.button);
            EXPECT_EQ(action->systemImage(), QStringLiteral("location"));
        }
    }
}

TEST_F(SettingsViewTest, GraphStyleIsStoredAtOnceAndSharedWithPulse)
{
    open();
    SettingsPicker *styles = child<SettingsPicker>("settings-graph-style");
    QStringList titles;
    for (const SettingsPicker::Option &option : styles->options()) {
        titles << option.title;
    }
    EXPECT_EQ(titles, (QStringList{"Segments", "Bar", "Line", "Area", "Ring", "Dots", "Wave",
                                   "Steps", "Heat", "Dual", "Gauge"}));
    EXPECT_EQ(styles->button()->text(), QStringLiteral("Area"));
    // Options count from zero, so index 8 is the ninth title, Heat.
    EXPECT_EQ(styles->options().at(8).symbol, MetricGraphStyle(MetricGraphStyle::Heat).symbol());
    pick("settings-graph-style", QStringLiteral("Heat"));
    EXPECT_EQ(QSettings().value("graphStyle").toString(), QStringLiteral("heat"));
    EXPECT_EQ(state->graphStyle(), MetricGraphStyle(MetricGraphStyle::Heat));
    // The panel and Pulse read the shared state; a state made now reads the stored style.
    AppState later;
    // This state was built without the fixture's services, so it can only have learned the style
    // from the stored settings.
    EXPECT_EQ(later.graphStyle(), MetricGraphStyle(MetricGraphStyle::Heat));
    // A change made elsewhere shows here.
    state->setGraphStyle(MetricGraphStyle::Ring);
    EXPECT_EQ(styles->button()->text(), QStringLiteral("Ring"));
}

TEST_F(SettingsViewTest, EngineCardAndRecheck)
{
    open();
    state->refreshMole();
    ASSERT_TRUE(test::waitUntil([&] { return lookups == 1; }));
    // The count rises when the lookup is called, before its result has reached the labels, so
    // pending events are handled first.
    QApplication::processEvents();
    EXPECT_EQ(child<QLabel>("settings-engine-state")->text(), QStringLiteral("Not found"));
    EXPECT_FALSE(child<QLabel>("settings-engine-version")->isVisible());

    const test::MoSim sim = test::MoSim::install();
    // Set between the two lookups, so the first finds nothing and the recheck finds the simulated
    // engine.
    engine = sim.path;
    button("settings-recheck")->click();
    // Waits for the version and not for the lookup count, because the version is known only after
    // the engine has been found.
    ASSERT_TRUE(test::waitUntil([&] { return state->moleVersion().has_value(); }));
    QApplication::processEvents();
    // One lookup from the refresh and one from the recheck; opening the view adds none.
    EXPECT_EQ(lookups, 2);
    EXPECT_EQ(child<QLabel>("settings-engine-state")->text(), QStringLiteral("Installed"));
    EXPECT_TRUE(child<QLabel>("settings-engine-version")->isVisible());
    EXPECT_EQ(child<QLabel>("settings-engine-version")->text(), QStringLiteral("1.14.2"));
}

TEST_F(SettingsViewTest, TextsOfTheCards)
{
    open();
    QStringList texts;
    // Without a name this returns every label, hidden ones included. The check below needs a label
    // whose full text matches, not just a part of it.
    for (QLabel *label : view->findChildren<QLabel *>()) {
        texts << label->text();
    }
    for (const char *text :
         {"Settings", "Kelvo engine, safety, themes, and access.",
          "Weather uses rounded coordinates with Open-Meteo.",
          "Only needed if macOS blocks a change to another app.",
          "Sweep, Tune and uninstall always require confirmation.",
          "Fan preference is stored for UI consistency; SMC control isn’t available on Apple "
          "Silicon without privileged helpers.",
          "Optional. ipapi.co estimates your city from your IP. Open-Meteo receives rounded "
          "coordinates.",
          "Kelvo engine", "Theme", "Protected paths"}) {
        // Decoded as UTF-8 because one of the texts contains a curly apostrophe.
        EXPECT_TRUE(texts.contains(QString::fromUtf8(text))) << text;
    }
    // The caption is built from the stored address on each call and names only its host, without
    // the scheme. TearDown clears the key again.
    QSettings().setValue(WeatherService::kGeolocationAddressKey, "https://geo.example.org");
    EXPECT_EQ(SettingsView::ipWeatherCaption(),
              QStringLiteral("Optional. geo.example.org estimates your city from your IP. "
                             "Open-Meteo receives rounded coordinates."));
    EXPECT_EQ(button("settings-open-doctor")->text(), QStringLiteral("Open Doctor"));
    EXPECT_EQ(button("settings-theme-auto")->text(), QStringLiteral("Auto (live weather)"));
}

TEST_F(SettingsViewTest, GrabsInTwoThemes)
{
    // Added before the view is built, so both pictures include a filled path row.
    whitelist->add(QStringLiteral("~/Projects"));
    for (const auto &[theme, isDay, name] :
         {std::tuple{WeatherTheme::Winter, true, "settings-winter-day"},
          std::tuple{WeatherTheme::Storm, false, "settings-storm-night"}}) {
        state->setManualTheme(theme);
        // Set after the manual theme, because the context follows the state and this call also
        // fixes day or night for the picture.
        ThemeContext::shared().set(theme, isDay);
        // open() replaces the stage, so the view of the previous pass has to be gone by then. On
        // the first pass there is none and this does nothing.
        view.reset();
        open();
        // Only the success of saving is checked; the picture isn't compared with a reference here.
        EXPECT_TRUE(test::saveGrab(*stage, QString::fromLatin1(name)));
    }
}

} // namespace
} // namespace kelvo
