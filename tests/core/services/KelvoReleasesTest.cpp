#include "core/services/KelvoReleases.h"

#include "support/AsyncWait.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace kelvo {
namespace {

struct Fixture
{
    QDateTime now = QDateTime(QDate(2025, 3, 1), QTime(10, 0), Qt::UTC);
    QStringList alerts;
    KelvoReleases releases{[this] { return now; }};

    Fixture()
    {
        releases.setAlert([this](const QString &message) { alerts << message; });
    }
};

TEST(KelvoReleases, AManualCheckWithoutAFeedSaysItCouldNotCheck)
{
    Fixture f;
    f.releases.check(true);
    EXPECT_TRUE(f.releases.isChecking());
    EXPECT_EQ(f.releases.lastAttempt(), f.now);
    EXPECT_TRUE(f.alerts.isEmpty()); // returns at once; the answer comes later
    ASSERT_TRUE(test::waitUntil([&] { return !f.releases.isChecking(); }));
    EXPECT_EQ(f.alerts,
              QStringList{QStringLiteral("Couldn’t check for Kelvo updates. Try again later.")});
}

TEST(KelvoReleases, ASilentCheckReportsNothing)
{
    Fixture f;
    f.releases.check(false);
    ASSERT_TRUE(test::waitUntil([&] { return !f.releases.isChecking(); }));
    EXPECT_TRUE(f.alerts.isEmpty());
    EXPECT_TRUE(f.releases.stage().isEmpty());
}

TEST(KelvoReleases, AManualRequestDuringASilentCheckIsAnsweredOnce)
{
    Fixture f;
    f.releases.check(false);
    f.releases.check(true);
    f.releases.check(true);
    EXPECT_EQ(f.releases.checksStarted(), 1);
    ASSERT_TRUE(test::waitUntil([&] { return !f.releases.isChecking(); }));
    EXPECT_EQ(f.alerts.size(), 1);
}

TEST(KelvoReleases, StartRunsOnceAndChecksAtOnce)
{
    Fixture f;
    f.releases.start();
    f.releases.start();
    EXPECT_TRUE(f.releases.started());
    EXPECT_EQ(f.releases.checksStarted(), 1);
}

TEST(KelvoReleases, SilentChecksAreDueOnlyAfterMoreThan30Seconds)
{
    Fixture f;
    EXPECT_TRUE(f.releases.silentCheckDue(f.now)); // never checked
    f.releases.check(false);
    EXPECT_FALSE(f.releases.silentCheckDue(f.now.addSecs(30)));
    EXPECT_TRUE(f.releases.silentCheckDue(f.now.addMSecs(30001)));
}

TEST(KelvoReleases, DismissedBuildIsPublishedOnChangeOnly)
{
    Fixture f;
    int changes = 0;
    QObject::connect(&f.releases, &KelvoReleases::changed, [&] { ++changes; });
    f.releases.setDismissed(42);
    f.releases.setDismissed(42);
    f.releases.setDismissed(std::nullopt);
    EXPECT_EQ(changes, 2);
    EXPECT_FALSE(f.releases.dismissed().has_value());
}

} // namespace
} // namespace kelvo
