#pragma once

#include "core/Concurrency.h"
#include "core/services/KelvoRenderGate.h"
#include "core/services/LiveHostMetrics.h"
#include "core/services/WeatherService.h"
#include "design/ThemeContext.h"
#include "platform/Accessibility.h"
#include "platform/LowPowerMode.h"
#include "state/AppState.h"
#include "support/FakeLocation.h"
#include "support/FakeMetricsSources.h"

#include <QSettings>

#include <memory>

namespace kelvo::test {

// Lets background probes (the Full Disk Access notice's) finish before their views go, so no
// continuation is left aiming at a deleted view.
inline void drainProbes()
{
    pools::utility()->waitForDone();
}

// A location service whose answer the test sets; it never finds a position.
class SteadyPower : public LowPowerMode
{
public:
    bool isEnabled() const override { return false; }
};

// A fresh shared state over its own weather service (with a fake location) and render gate;
// the interface's theme follows it. Settings are cleared before and after.
struct ShellState
{
    ShellState()
    {
        QSettings().clear();
        auto locationOwned = std::make_unique<FakeLocation>();
        locationOwned->failRequests = true;
        location = locationOwned.get();
        weather = std::make_unique<WeatherService>(std::move(locationOwned));
        metrics = std::make_unique<LiveHostMetrics>(&gate, readings.sources());
        gate.setSampler(metrics.get());
        AppState::Services services = AppState::sharedServices();
        services.renderGate = [this]() -> KelvoRenderGate & { return gate; };
        services.metrics = [this]() -> LiveHostMetrics & { return *metrics; };
        services.weather = [this]() -> WeatherService & { return *weather; };
        services.resolveEngine = [] { return std::optional<QString>(); };
        state = std::make_unique<AppState>(services);
        ThemeContext::shared().follow(*state);
        Accessibility::shared().clearOverrides();
    }
    ~ShellState()
    {
        ThemeContext::shared().follow(AppState::shared());
        Accessibility::shared().clearOverrides();
        QSettings().clear();
    }

    void reduceMotion(bool on)
    {
        Accessibility::shared().setOverride(Accessibility::Setting::ReduceMotion, on);
    }

    SteadyPower power;
    KelvoRenderGate gate{&power};
    FakeLocation *location = nullptr;
    std::unique_ptr<WeatherService> weather;
    // The panel's and Pulse's sampler, over readings the test sets.
    FakeMetricsSources readings;
    std::unique_ptr<LiveHostMetrics> metrics;
    std::unique_ptr<AppState> state;
};

} // namespace kelvo::test
