/*
 * Checks how the system's answer about notifications becomes the state that a permission row
 * shows. stateFor maps an authorization and the alerts flag directly, while read asks a
 * NotificationCenter and delivers the state as a future. One centre is a fake with a fixed answer;
 * the other is the D-Bus one, given a connection that cannot be made.
 */
#include "core/permissions/NotificationPermission.h"

#include "support/AsyncWait.h"

#include <QPromise>

#include <gtest/gtest.h>

using namespace kelvo;
using namespace kelvo::test;

namespace {

using A = NotificationSettings::Authorization;
using S = NotificationPermissionState;

TEST(NotificationPermissionTest, MapsTheSystemsAnswerToWhatTheRowOffers)
{
    // For Authorized the alerts flag decides between Enabled and Settings; for NotDetermined it
    // makes no difference.
    const std::tuple<A, bool, S> cases[] = {
        {A::Authorized, true, S::Enabled},     {A::Authorized, false, S::Settings},
        {A::NotDetermined, false, S::Request}, {A::NotDetermined, true, S::Request},
        {A::Denied, false, S::Settings},       {A::Provisional, true, S::Settings},
        {A::Ephemeral, true, S::Settings},
    };
    for (const auto &[authorization, alerts, expected] : cases) {
        EXPECT_EQ(NotificationPermission::stateFor({authorization, alerts}), expected)
            << static_cast<int>(authorization) << alerts;
    }
}

class FixedCenter final : public NotificationCenter
{
public:
    explicit FixedCenter(NotificationSettings settings) : m_settings(settings) {}
    QFuture<NotificationSettings> settings() override
    {
        QPromise<NotificationSettings> promise;
        promise.start();
        promise.addResult(m_settings);
        // Finishing comes before the return because destroying an unfinished QPromise cancels its
        // future. The result stays available after the local promise is gone, as the future shares
        // its state.
        promise.finish();
        return promise.future();
    }
    QFuture<bool> requestAuthorization() override { return {}; }

private:
    NotificationSettings m_settings;
};

TEST(NotificationPermissionTest, ReadsTheCentre)
{
    FixedCenter center({A::Authorized, false});
    QFuture<S> state = NotificationPermission::read(center);
    ASSERT_TRUE(waitForFuture(state));
    EXPECT_EQ(state.result(), S::Settings);

    // Without a session bus nothing has been decided: the row offers to ask.
    DBusNotificationCenter noBus(QDBusConnection::connectToBus(
        QStringLiteral("unix:path=/nonexistent/bus"), QStringLiteral("kelvo-test-nobus")));
    QFuture<S> undecided = NotificationPermission::read(noBus);
    ASSERT_TRUE(waitForFuture(undecided));
    EXPECT_EQ(undecided.result(), S::Request);
}

} // namespace
