#include "platform/LocationProvider.h"

#include "support/AsyncWait.h"

#include <QSettings>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace kelvo {
namespace {

// Tests have no running location service (no system bus): the provider must never make up a
// permission or a position, nor record a refusal the user never gave.
TEST(PositioningLocationProvider, WithoutALocationServiceNothingIsMadeUp)
{
    QSettings().remove(PositioningLocationProvider::kStatusKey);
    PositioningLocationProvider provider(1500, 1500);
    const LocationAuthorization initial = provider.authorizationStatus();
    EXPECT_TRUE(initial == LocationAuthorization::NotDetermined ||
                initial == LocationAuthorization::Restricted);

    QSignalSpy fixes(&provider, &LocationProvider::locationsUpdated);
    QSignalSpy failures(&provider, &LocationProvider::locationFailed);
    provider.requestWhenInUseAuthorization();
    provider.requestLocation(); // while the question runs: one answer serves both
    ASSERT_TRUE(test::waitUntil([&] { return failures.count() == 1; }, 10000));
    EXPECT_EQ(fixes.count(), 0);
    EXPECT_EQ(provider.authorizationStatus(), LocationAuthorization::Restricted);
    EXPECT_FALSE(QSettings().contains(PositioningLocationProvider::kStatusKey));
}

TEST(PositioningLocationProvider, RemembersAnEarlierAnswer)
{
    QSettings().setValue(PositioningLocationProvider::kStatusKey, 2);
    PositioningLocationProvider provider;
    const LocationAuthorization status = provider.authorizationStatus();
    // Denied, unless this machine has no position source at all.
    EXPECT_TRUE(status == LocationAuthorization::Denied ||
                status == LocationAuthorization::Restricted);
    QSettings().remove(PositioningLocationProvider::kStatusKey);
}

} // namespace
} // namespace kelvo
