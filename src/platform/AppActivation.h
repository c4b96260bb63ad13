#pragma once

#include <QObject>

#include <functional>
#include <optional>

namespace kelvo {

// Whether the app shows a Dock icon (regular) or runs from the status item alone (accessory).
enum class ActivationPolicy { Regular, Accessory };

// The application's activation: its policy, whether it is the active application, and the
// request to come to the front. Linux has no Dock, so the policy is only recorded; the app's
// windows and its status item work the same under both.
class AppActivation : public QObject
{
    Q_OBJECT
public:
    static AppActivation &shared();

    ActivationPolicy policy() const { return m_policy; }
    void setPolicy(ActivationPolicy policy);

    bool isActive() const;
    // Tests decide whether the app counts as active; an empty value restores the real state.
    void setActiveOverrideForTesting(std::optional<bool> active) { m_activeOverride = active; }

    // Asks to become the active application, ignoring other applications. On Linux the window
    // manager activates windows, not applications: bringing a window forward does the work, so
    // this only records the request.
    void activate();
    int activationRequests() const { return m_activationRequests; }

    // Regular policy, activation, then the first window that can become the main window comes
    // forward; the app shell installs that last step (core code has no windows to walk).
    void showMainWindow();
    void setMainWindowPresenter(std::function<void()> presenter);

    // Brings forward (restoring it when minimised) the first window that can become the main
    // window, is no panel and carries the title; false when there is none. The app shell
    // installs the walk over its windows; without one there is no window to find.
    bool bringWindowForward(const QString &title);
    void setWindowFinder(std::function<bool(const QString &title)> finder);

signals:
    void policyChanged(kelvo::ActivationPolicy policy);
    void activeChanged(bool active);

private:
    AppActivation();

    ActivationPolicy m_policy = ActivationPolicy::Regular;
    int m_activationRequests = 0;
    std::optional<bool> m_activeOverride;
    std::function<void()> m_presenter;
    std::function<bool(const QString &)> m_finder;
};

} // namespace kelvo
