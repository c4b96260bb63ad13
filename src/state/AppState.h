#pragma once

#include "core/models/MetricGraphStyle.h"
#include "core/models/WeatherTheme.h"
#include "core/services/WeatherSnapshot.h"
#include "state/WeatherThemeMode.h"

#include <QObject>
#include <QString>
#include <QVariant>

#include <array>
#include <functional>
#include <optional>

namespace kelvo {

class KelvoRenderGate;
class LiveHostMetrics;
class OperationLogStore;
class WeatherService;
class WhitelistStore;

// The one shared state of the app, on the GUI thread: the selected tab and the cross-screen
// requests, where the engine is, the weather theme, the settings several screens read, and the
// shared services. Stored settings are read and written through the app's settings on every
// access, so a change made anywhere is seen by every reader at once.
class AppState : public QObject
{
    Q_OBJECT
public:
    // The main window's tabs, in the order of the tab pills; the last two have no pill.
    enum class Tab { Sweep, Optimize, Apps, Tune, Disk, Pulse, Settings, Doctor };
    static constexpr std::array<Tab, 8> allTabs = {Tab::Sweep,    Tab::Optimize, Tab::Apps,
                                                   Tab::Tune,     Tab::Disk,     Tab::Pulse,
                                                   Tab::Settings, Tab::Doctor};
    static QString rawValue(Tab tab);
    // Exactly the eight raw values; anything else is no tab.
    static std::optional<Tab> tabFromRawValue(const QString &raw);

    static constexpr const char *kLocationBannerDismissedKey = "locationBannerDismissed";
    static constexpr const char *kHideDockIconKey = "hideDockIcon";
    static constexpr const char *kFanPreferenceKey = "fanPreference";
    static constexpr const char *kGraphStyleKey = "graphStyle";
    static constexpr const char *kStayInMenuBarKey = "stayInMenuBar";

    // Where the shared services and the engine lookup come from; the defaults are the shared
    // instances, taken in the member order. Tests hand in their own.
    struct Services
    {
        std::function<KelvoRenderGate &()> renderGate;
        std::function<LiveHostMetrics &()> metrics;
        std::function<WeatherService &()> weather;
        std::function<WhitelistStore &()> whitelist;
        std::function<OperationLogStore &()> operationLog;
        // Blocking: it runs off the GUI thread.
        std::function<std::optional<QString>()> resolveEngine;
    };
    static Services sharedServices();

    static AppState &shared();
    explicit AppState(Services services = sharedServices(), QObject *parent = nullptr);

    // Navigation and cross-screen requests.
    Tab selectedTab() const { return m_selectedTab; }
    void setSelectedTab(Tab tab);
    bool requestAI() const { return m_requestAI; }
    void setRequestAI(bool on);
    bool requestStartup() const { return m_requestStartup; }
    void setRequestStartup(bool on);
    bool requestUpdates() const { return m_requestUpdates; }
    void setRequestUpdates(bool on);
    int doctorRun() const { return m_doctorRun; }
    void setDoctorRun(int value);
    bool showAbout() const { return m_showAbout; }
    void setShowAbout(bool on);

    // The engine, changed only by refreshMole().
    const std::optional<QString> &molePath() const { return m_molePath; }
    const std::optional<QString> &moleVersion() const { return m_moleVersion; }
    bool moleAvailable() const { return m_moleAvailable; }

    // The weather theme.
    WeatherThemeMode themeMode() const { return m_themeMode; }
    WeatherTheme resolvedTheme() const { return m_resolvedTheme; }
    bool isDaytime() const { return m_isDaytime; }
    const std::optional<WeatherSnapshot> &conditions() const { return m_conditions; }
    const QString &weatherSummary() const { return m_weatherSummary; }
    bool usedFallbackLocation() const { return m_usedFallbackLocation; }

    // Stored settings.
    bool locationBannerDismissed() const;
    void setLocationBannerDismissed(bool dismissed);
    bool hideDockIcon() const;
    void setHideDockIcon(bool hide);
    QString fanPreference() const;
    void setFanPreference(const QString &preference);
    bool stayInMenuBar() const;
    void setStayInMenuBar(bool stay);
    MetricGraphStyle graphStyle() const { return m_graphStyle; }
    void setGraphStyle(MetricGraphStyle style);

    // The shared services.
    KelvoRenderGate &renderGate() const { return *m_renderGate; }
    LiveHostMetrics &metrics() const { return *m_metrics; }
    WeatherService &weather() const { return *m_weather; }
    WhitelistStore &whitelist() const { return *m_whitelist; }
    OperationLogStore &operationLog() const { return *m_operationLog; }

    // One-time start-up, from the launch handler.
    void bootstrap();
    // Finds the engine anew and probes its version; the lookup runs off the GUI thread and a
    // result that a newer refresh has overtaken is dropped.
    void refreshMole();
    void applyWeather(const WeatherSnapshot &snapshot);
    void applyThemeMode();
    void setAutoTheme();
    // A theme fixed by the user: the mode and the theme in effect change together.
    void setManualTheme(WeatherTheme theme);
    // Accessory without a Dock icon when "hideDockIcon" is on, regular otherwise.
    void applyActivationPolicy();

    QString sceneName() const;
    QString sceneSymbol() const;

    // The engine's version text from the probe's output, or nothing when it has no line.
    static std::optional<QString> versionFromOutput(const QString &output);

signals:
    // Every published change.
    void changed();
    void selectedTabChanged(kelvo::AppState::Tab tab);
    void requestsChanged();
    void engineChanged();
    // The lookup of the latest refreshMole() has ended and its result is published (the version
    // probe may still run); not sent for a lookup that a newer refresh overtook.
    void engineLookupFinished();
    // Theme mode, theme in effect, daytime flag or reading: what the scene caption and
    // symbol follow.
    void sceneChanged();
    void settingsChanged();

private:
    template <typename T> void assignRequest(T &member, T value)
    {
        if (value == member) {
            return;
        }
        member = value;
        emit requestsChanged();
        emit changed();
    }
    // Written at once, so every holder reads the new value.
    void storeSetting(const char *key, const QVariant &value);
    void probeVersion(const QString &path, quint64 generation);
    void publishEngine(const std::optional<QString> &path);
    void setMoleVersion(const std::optional<QString> &version);
    void setResolvedTheme(WeatherTheme theme);
    void setThemeMode(WeatherThemeMode mode);

    Tab m_selectedTab = Tab::Pulse;
    bool m_requestAI = false;
    bool m_requestStartup = false;
    bool m_requestUpdates = false;
    int m_doctorRun = 0;
    bool m_showAbout = false;
    std::optional<QString> m_molePath;
    std::optional<QString> m_moleVersion;
    bool m_moleAvailable = false;
    WeatherThemeMode m_themeMode = WeatherThemeMode::automatic();
    WeatherTheme m_resolvedTheme = WeatherTheme::Clear;
    bool m_isDaytime = true;
    std::optional<WeatherSnapshot> m_conditions;
    QString m_weatherSummary = QStringLiteral("Checking weather…");
    bool m_usedFallbackLocation = false;
    MetricGraphStyle m_graphStyle = MetricGraphStyle::Area;

    KelvoRenderGate *m_renderGate = nullptr;
    LiveHostMetrics *m_metrics = nullptr;
    WeatherService *m_weather = nullptr;
    WhitelistStore *m_whitelist = nullptr;
    OperationLogStore *m_operationLog = nullptr;
    std::function<std::optional<QString>()> m_resolveEngine;

    quint64 m_moleGeneration = 0;
    bool m_bootstrapped = false;
};

} // namespace kelvo
