/*
 * Gives the process one place to ask whether the application is active, change its activation
 * policy and raise windows. The windows themselves are reached through callbacks set from outside,
 * and without these the window requests do nothing.
 */
#include "platform/AppActivation.h"

#include <QGuiApplication>

namespace kelvo {

AppActivation &AppActivation::shared()
{
    static AppActivation *instance = new AppActivation;
    return *instance;
}

AppActivation::AppActivation()
{
    // Connected only once, on the first shared() call, so the application object must exist by
    // then for activeChanged to be emitted.
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::applicationStateChanged, this,
                [this](Qt::ApplicationState state) {
                    emit activeChanged(state == Qt::ApplicationActive);
                });
    }
}

void AppActivation::setPolicy(ActivationPolicy policy)
{
    if (policy == m_policy) {
        return;
    }
    m_policy = policy;
    emit policyChanged(policy);
}

bool AppActivation::isActive() const
{
    // An override wins over the real state, even without a GUI application.
    if (m_activeOverride) {
        return *m_activeOverride;
    }
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        return false;
    }
    return QGuiApplication::applicationState() == Qt::ApplicationActive;
}

void AppActivation::activate()
{
    ++m_activationRequests;
}

void AppActivation::showMainWindow()
{
    // The policy changes before the presenter runs.
    setPolicy(ActivationPolicy::Regular);
    activate();
    if (m_presenter) {
        m_presenter();
    }
}

void AppActivation::setMainWindowPresenter(std::function<void()> presenter)
{
    m_presenter = std::move(presenter);
}

bool AppActivation::bringWindowForward(const QString &title)
{
    return m_finder && m_finder(title);
}

void AppActivation::setWindowFinder(std::function<bool(const QString &title)> finder)
{
    m_finder = std::move(finder);
}

} // namespace kelvo
