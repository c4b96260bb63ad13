/*
 * Keeps the state the screens share and announces its changes: a changed published field emits the
 * signal of its group and then changed(). bootstrap() sets things going by looking up the engine,
 * starting the weather service and applying the theme and activation policy. The engine lookup
 * runs on a worker pool, and a generation number ties its result and the version probe to the
 * refresh that started them. Weather readings arrive through applyWeather() and, together with the
 * theme mode, decide what sceneName() and sceneSymbol() return.
 */
#include "state/AppState.h"

#include "core/Concurrency.h"
#include "core/cli/CLIExecutor.h"
#include "core/cli/EngineDisplay.h"
#include "core/cli/MolePathResolver.h"
#include "core/safety/OperationLogStore.h"
#include "core/safety/WhitelistStore.h"
#include "core/services/KelvoRenderGate.h"
#include "core/services/LiveHostMetrics.h"
#include "core/services/WeatherService.h"
#include "platform/AppActivation.h"

#include <QFutureWatcher>
#include <QPointer>
#include <QSettings>
#include <QtConcurrent/QtConcurrentRun>

namespace kelvo {
namespace {

// Limit for the engine's "--version" run in probeVersion().
constexpr double kVersionTimeoutSeconds = 8;

QString key(const char *name)
{
    return QString::fromLatin1(name);
}

} // namespace

QString AppState::rawValue(Tab tab)
{
    switch (tab) {
    case Tab::Sweep:
        return QStringLiteral("sweep");
    case Tab::Optimize:
        return QStringLiteral("optimize");
    case Tab::Apps:
        return QStringLiteral("apps");
    case Tab::Tune:
        return QStringLiteral("tune");
    case Tab::Disk:
        return QStringLiteral("disk");
    case Tab::Pulse:
        return QStringLiteral("pulse");
    case Tab::Settings:
        return QStringLiteral("settings");
    case Tab::Doctor:
        return QStringLiteral("doctor");
    }
    // Reached only by a value outside the enum. The switch has no default, so a compiler can warn
    // when a new tab is left out.
    return QString();
}

std::optional<AppState::Tab> AppState::tabFromRawValue(const QString &raw)
{
    // Searching through rawValue() keeps both directions in step. The match is exact, case
    // included: "disk" gives Tab::Disk, "Disk" gives nothing. A new tab must be added to allTabs
    // to be found.
    for (Tab tab : allTabs) {
        if (rawValue(tab) == raw) {
            return tab;
        }
    }
    return std::nullopt;
}

AppState::Services AppState::sharedServices()
{
    Services services;
    // Each lambda only says where its service comes from; shared() is not called until the
    // constructor invokes it.
    services.renderGate = []() -> KelvoRenderGate & { return KelvoRenderGate::shared(); };
    services.metrics = []() -> LiveHostMetrics & { return LiveHostMetrics::shared(); };
    services.weather = []() -> WeatherService & { return WeatherService::shared(); };
    services.whitelist = []() -> WhitelistStore & { return WhitelistStore::shared(); };
    services.operationLog = []() -> OperationLogStore & { return OperationLogStore::shared(); };
    services.resolveEngine = [] { return MolePathResolver::resolve(); };
    return services;
}

AppState &AppState::shared()
{
    // Never deleted, so the reference stays valid even while static objects are destroyed at exit.
    static AppState *instance = new AppState;
    return *instance;
}

AppState::AppState(Services services, QObject *parent) : QObject(parent)
{
    // The published fields start at their member defaults; the stored settings are read on
    // every access. The graph style is read once and written back on every change.
    const QVariant stored = QSettings().value(key(kGraphStyleKey));
    // A key that was never stored is passed on as nothing, which keeps it apart from a stored
    // empty string.
    m_graphStyle =
        MetricGraphStyle::saved(stored.isValid() ? std::optional(stored.toString()) : std::nullopt);

    // The shared services, in this order: each is created on first use.
    m_renderGate = &services.renderGate();
    m_metrics = &services.metrics();
    m_weather = &services.weather();
    m_whitelist = &services.whitelist();
    m_operationLog = &services.operationLog();
    m_resolveEngine = std::move(services.resolveEngine);
}

void AppState::setSelectedTab(Tab tab)
{
    if (tab == m_selectedTab) {
        return;
    }
    m_selectedTab = tab;
    emit selectedTabChanged(tab);
    emit changed();
}

void AppState::setRequestAI(bool on)
{
    assignRequest(m_requestAI, on);
}

void AppState::setRequestStartup(bool on)
{
    assignRequest(m_requestStartup, on);
}

void AppState::setRequestUpdates(bool on)
{
    assignRequest(m_requestUpdates, on);
}

void AppState::setDoctorRun(int value)
{
    assignRequest(m_doctorRun, value);
}

void AppState::setShowAbout(bool on)
{
    assignRequest(m_showAbout, on);
}

void AppState::storeSetting(const char *name, const QVariant &value)
{
    // There is no comparison with the stored value, so storing the same value again still emits
    // both signals.
    QSettings().setValue(key(name), value);
    emit settingsChanged();
    emit changed();
}

bool AppState::locationBannerDismissed() const
{
    return QSettings().value(key(kLocationBannerDismissedKey), false).toBool();
}

void AppState::setLocationBannerDismissed(bool dismissed)
{
    storeSetting(kLocationBannerDismissedKey, dismissed);
}

bool AppState::hideDockIcon() const
{
    return QSettings().value(key(kHideDockIconKey), false).toBool();
}

void AppState::setHideDockIcon(bool hide)
{
    storeSetting(kHideDockIconKey, hide);
}

QString AppState::fanPreference() const
{
    return QSettings().value(key(kFanPreferenceKey), QStringLiteral("auto")).toString();
}

void AppState::setFanPreference(const QString &preference)
{
    storeSetting(kFanPreferenceKey, preference);
}

bool AppState::stayInMenuBar() const
{
    // True when nothing is stored, unlike the other two stored flags, which start as false.
    return QSettings().value(key(kStayInMenuBarKey), true).toBool();
}

void AppState::setStayInMenuBar(bool stay)
{
    storeSetting(kStayInMenuBarKey, stay);
}

void AppState::setGraphStyle(MetricGraphStyle style)
{
    if (style == m_graphStyle) {
        return;
    }
    // The member is set before storeSetting(), whose signals can make listeners read graphStyle()
    // at once.
    m_graphStyle = style;
    storeSetting(kGraphStyleKey, style.rawValue());
}

void AppState::bootstrap()
{
    if (m_bootstrapped) {
        return;
    }
    // Set before the work starts, so a second call made while the steps below run returns at once.
    m_bootstrapped = true;
    refreshMole();
    whitelist().reload();
    // The callback may be called after this object is gone; the QPointer is null by then and the
    // reading is ignored.
    QPointer<AppState> self(this);
    weather().start([self](const WeatherSnapshot &snapshot) {
        if (self) {
            self->applyWeather(snapshot);
        }
    });
    // In automatic mode this takes the weather service's last theme for now; later readings
    // replace it through applyWeather().
    applyThemeMode();
    applyActivationPolicy();
}

void AppState::applyActivationPolicy()
{
    // Reads the setting at the time of the call. setHideDockIcon() only stores the value, so this
    // must run afterwards for the change to take effect.
    AppActivation::shared().setPolicy(hideDockIcon() ? ActivationPolicy::Accessory
                                                     : ActivationPolicy::Regular);
}

void AppState::refreshMole()
{
    // The lookup can fall back to a two-minute search, so it never runs on the GUI thread.
    const quint64 generation = ++m_moleGeneration;
    // A copy for the worker, which then needs nothing from this object and may still be running
    // when it is destroyed.
    auto resolve = m_resolveEngine;
    whenFinished(this, QtConcurrent::run(pools::userInitiated(), [resolve] { return resolve(); }),
                 [this, generation](const QFuture<std::optional<QString>> &lookup) {
                     // With two refreshes in a row, the first lookup carries 1 while the member is
                     // already 2, so it ends here without publishing or emitting anything.
                     if (generation != m_moleGeneration) {
                         return; // a newer refresh is under way
                     }
                     // When the lookup itself fails, the earlier path and version stay as they
                     // are, but engineLookupFinished() is still sent so that waiting listeners go
                     // on.
                     if (succeeded(lookup)) {
                         const std::optional<QString> path = lookup.result();
                         // Must come before the probe, whose answer is dropped unless m_molePath
                         // equals the path it ran.
                         publishEngine(path);
                         if (!path) {
                             setMoleVersion(std::nullopt);
                         } else {
                             probeVersion(*path, generation);
                         }
                     }
                     emit engineLookupFinished();
                 });
}

void AppState::probeVersion(const QString &ran, quint64 generation)
{
    // The captured path and generation tie the answer to this refresh, so a slow probe of an
    // earlier engine cannot set the version of a newer one.
    whenFinished(
        this,
        CLIExecutor::run(ran, {QStringLiteral("--version")}, std::nullopt, kVersionTimeoutSeconds),
        [this, generation, ran](const QFuture<QString> &probe) {
            // A failed or slow probe leaves the version unknown, without a message.
            if (!succeeded(probe) || generation != m_moleGeneration || m_molePath != ran) {
                return;
            }
            setMoleVersion(versionFromOutput(probe.result()));
        });
}

// Each step emits for itself. When an engine is found for the first time, engineChanged() is sent
// twice, and a listener at the first one sees the new path while moleAvailable() is still false.
void AppState::publishEngine(const std::optional<QString> &path)
{
    // In this order: path, version cleared, availability.
    if (path != m_molePath) {
        m_molePath = path;
        emit engineChanged();
        emit changed();
    }
    // Cleared even when the path is the same, because the program at that path may have been
    // replaced; the version stays unknown until the probe answers.
    setMoleVersion(std::nullopt);
    if (path.has_value() != m_moleAvailable) {
        m_moleAvailable = path.has_value();
        emit engineChanged();
        emit changed();
    }
}

void AppState::setMoleVersion(const std::optional<QString> &version)
{
    if (version == m_moleVersion) {
        return;
    }
    m_moleVersion = version;
    emit engineChanged();
    emit changed();
}

std::optional<QString> AppState::versionFromOutput(const QString &output)
{
    // Current releases end lines with "\r\n" and may start with a blank line.
    QString text = EngineDisplay::stripEscapeCodes(output);
    text.remove(QLatin1Char('\r'));
    // For "\r\n1.2\r\n" the lines are "", "1.2" and "", so the second one goes to
    // EngineDisplay::version(). Blank lines alone give nothing.
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        if (!line.trimmed().isEmpty()) {
            return EngineDisplay::version(line);
        }
    }
    return std::nullopt;
}

void AppState::applyWeather(const WeatherSnapshot &snapshot)
{
    m_conditions = snapshot;
    m_isDaytime = snapshot.isDay;
    m_usedFallbackLocation = snapshot.usedFallback;
    m_weatherSummary = snapshot.summary;
    // With a manual theme the reading and the daytime flag are still taken over, but the theme
    // chosen by the user stays.
    if (m_themeMode.isAuto()) {
        m_resolvedTheme = snapshot.theme;
    }
    emit sceneChanged();
    emit changed();
}

void AppState::setResolvedTheme(WeatherTheme theme)
{
    if (theme == m_resolvedTheme) {
        return;
    }
    m_resolvedTheme = theme;
    emit sceneChanged();
    emit changed();
}

// Changes the mode only; the theme in effect stays until the caller also uses setResolvedTheme(),
// as setAutoTheme() does.
void AppState::setThemeMode(WeatherThemeMode mode)
{
    if (mode == m_themeMode) {
        return;
    }
    m_themeMode = mode;
    emit sceneChanged();
    emit changed();
}

void AppState::applyThemeMode()
{
    // A manual theme wins over the weather's. The argument of value_or() is evaluated either way,
    // so lastTheme() is called in manual mode too.
    setResolvedTheme(m_themeMode.manualTheme().value_or(weather().lastTheme()));
}

void AppState::setAutoTheme()
{
    // The mode comes first, so that a reading brought by the refresh finds it automatic and may
    // set the theme. Until then the last known theme fills in.
    setThemeMode(WeatherThemeMode::automatic());
    setResolvedTheme(weather().lastTheme());
    weather().refresh();
}

void AppState::setManualTheme(WeatherTheme theme)
{
    // Both fields are set before the first signal, so no listener sees the new mode with the old
    // theme, as calling setThemeMode() and setResolvedTheme() in turn would allow.
    m_themeMode = WeatherThemeMode::manual(theme);
    m_resolvedTheme = theme;
    emit sceneChanged();
    emit changed();
}

QString AppState::sceneName() const
{
    using T = WeatherTheme;
    // Tests whether a code is present, not its value, so a code of 0 also gets the detailed
    // captions.
    if (m_themeMode.isAuto() && m_conditions && m_conditions->code) {
        const int code = *m_conditions->code;
        const bool day = m_conditions->isDay;
        // A missing temperature counts as 15, which lies between the limits 5 and 22 below and so
        // picks neither the cold nor the warm wording.
        const double t = m_conditions->temperatureC.value_or(15.0);
        const auto pick = [day](const char *dayText, const char *nightText) {
            return QString::fromUtf8(day ? dayText : nightText);
        };
        switch (m_resolvedTheme) {
        case T::Clear:
            // The code is tested before the temperature: code 1 at 2 degrees by day gives "Mostly
            // clear sky", not "Cold mountain air".
            if (code == 1) {
                return pick("Mostly clear sky", "Mostly clear night");
            }
            if (t < 5) {
                return pick("Cold mountain air", "Chilly night air");
            }
            // The limits themselves are excluded: a clear night at exactly 22 is "Clear night",
            // and at 22.5 it is "Warm clear night".
            if (t > 22) {
                return pick("Clear mountain sky", "Warm clear night");
            }
            return pick("Clear mountain sky", "Clear night");
        case T::Cloudy:
            if (code == 2) {
                return pick("Partly cloudy", "Partly cloudy night");
            }
            if (code == 45 || code == 48) {
                return pick("Mountain fog", "Night mountain fog");
            }
            if (t < 5) {
                return pick("Cold overcast ridge", "Cold overcast night");
            }
            return pick("Overcast mountains", "Cloudy night highlands");
        case T::Rain:
            return pick("Rain in the valley", "Night rain in the valley");
        case T::Winter:
            if (code == 56 || code == 57 || code == 66 || code == 67) {
                return pick("Freezing rain on the ridge", "Freezing rain at night");
            }
            return pick("Snowy mountains", "Snow under night sky");
        case T::Autumn:
            return pick("Autumn on the slopes", "Autumn night slopes");
        case T::Storm:
            return pick("Thunderstorm over the ridge", "Night thunderstorm");
        }
    }
    // Automatic mode without a weather code. Before the first reading the daytime flag has its
    // default, true, so the caption is the day one.
    if (m_themeMode.isAuto()) {
        return m_isDaytime ? QStringLiteral("Day · Local time")
                           : QStringLiteral("Night · Local time");
    }
    return WeatherThemes::displayName(m_resolvedTheme);
}

QString AppState::sceneSymbol() const
{
    using T = WeatherTheme;
    // Tested before the night cases, so fog shows the same symbol by day and by night, whatever
    // the theme in effect.
    if (m_themeMode.isAuto() && m_conditions && m_conditions->code &&
        (*m_conditions->code == 45 || *m_conditions->code == 48)) {
        return QStringLiteral("cloud.fog.fill");
    }
    // Clear and Cloudy alone have night symbols; the other themes fall through to the switch. The
    // daytime flag counts in manual mode too, so a manual Clear theme shows the moon at night.
    if (!m_isDaytime && m_resolvedTheme == T::Clear) {
        return QStringLiteral("moon.stars.fill");
    }
    if (!m_isDaytime && m_resolvedTheme == T::Cloudy) {
        return QStringLiteral("cloud.moon.fill");
    }
    switch (m_resolvedTheme) {
    case T::Clear:
        return QStringLiteral("sun.max.fill");
    case T::Cloudy:
        return QStringLiteral("cloud.fill");
    case T::Rain:
        return QStringLiteral("cloud.rain.fill");
    case T::Winter:
        return QStringLiteral("snowflake");
    case T::Autumn:
        return QStringLiteral("leaf.fill");
    case T::Storm:
        return QStringLiteral("cloud.bolt.rain.fill");
    }
    return QStringLiteral("sun.max.fill");
}

} // namespace kelvo
