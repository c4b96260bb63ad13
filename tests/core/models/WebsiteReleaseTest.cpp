/*
 * Checks when a release from the website counts as newer than the installed app, and how its JSON
 * document decodes. Each table row supplies a release and an installed version and build;
 * compare() runs them through buildNumber and newer and folds the outcome into one Result. The
 * version decides first and the build breaks a tie, but malformed input fails with an exception
 * instead of counting as not newer.
 */
#include "core/models/WebsiteRelease.h"

#include "platform/UrlError.h"
#include "support/CaseNames.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>

using namespace kelvo;

namespace {

// A well-formed digest of 64 hex digits, for the rows that test something else.
const QString kDigest = QString(64, QLatin1Char('a'));

// Fails is kept apart from NotNewer so that input that cannot be judged does not pass for an app
// that is up to date.
enum class Result { Newer, NotNewer, Fails };

// Rows fill this by position: the first version and build belong to the release, the second pair
// to the installed app.
struct Case
{
    const char *name;
    QString releaseVersion;
    qint64 releaseBuild;
    QString digest;
    QString installedVersion;
    // The installed "CFBundleVersion" as the Info value holds it; nothing when missing.
    std::optional<QString> installedBuild;
    Result result;
};

Result compare(const Case &c)
{
    WebsiteRelease release{c.releaseVersion, c.releaseBuild, c.digest};
    // A missing build becomes an invalid QVariant, which is different from one that holds a text.
    const QVariant info = c.installedBuild ? QVariant(*c.installedBuild) : QVariant();
    try {
        // Both calls sit inside the try, so a UrlError from either of them ends up as Fails.
        return release.newer(c.installedVersion, WebsiteRelease::buildNumber(info))
                   ? Result::Newer
                   : Result::NotNewer;
    } catch (const UrlError &error) {
        // A wrong code is reported here although the row still returns Fails; the result alone
        // would not show it.
        EXPECT_EQ(error.code(), UrlError::CannotParseResponse);
        return Result::Fails;
    }
}

// Result is a scoped enum, so this fixture can share its name with the enumerator Newer.
class Newer : public ::testing::TestWithParam<Case>
{
};

TEST_P(Newer, ComparesOrFails)
{
    EXPECT_EQ(compare(GetParam()), GetParam().result) << GetParam().name;
}

// Parts compare as numbers: 1.2.10 is newer than 1.2.9, which a text comparison would reverse. A
// leading plus is accepted in a build, so "+12" is older than 13 and equal to 12, but not in a
// version part. 9223372036854775807 is the largest qint64 and passes, one more fails. A release
// build of 0 or a bad digest fails even where 1.5.0 against 1.4.0 would settle the matter. The
// wide characters number 64 too, so a length check alone would let them through.
INSTANTIATE_TEST_SUITE_P(
    Table, Newer,
    ::testing::Values(
        Case{"numeric order, builds ignored", "1.2.10", 5, kDigest, "1.2.9", "80", Result::Newer},
        Case{"older major", "2.0.0", 9, kDigest, "10.0.0", "1", Result::NotNewer},
        Case{"same version, higher build", "1.4.0", 12, kDigest, "1.4.0", "11", Result::Newer},
        Case{"same version, same build", "1.4.0", 12, kDigest, "1.4.0", "12", Result::NotNewer},
        Case{"same version, lower build", "1.4.0", 12, kDigest, "1.4.0", "13", Result::NotNewer},
        Case{"installed two parts", "1.4.0", 12, kDigest, "1.4", "11", Result::Fails},
        Case{"installed four parts", "1.4.0", 12, kDigest, "1.4.0.1", "11", Result::Fails},
        Case{"installed leading zero", "1.4.0", 12, kDigest, "01.4.0", "11", Result::Fails},
        Case{"installed trailing space", "1.4.0", 12, kDigest, "1.4.0 ", "11", Result::Fails},
        Case{"installed empty", "1.4.0", 12, kDigest, "", "11", Result::Fails},
        Case{"installed plus sign", "1.4.0", 12, kDigest, "1.+4.0", "11", Result::Fails},
        Case{"installed two dots", "1.4.0", 12, kDigest, "1..4", "11", Result::Fails},
        Case{"release two parts", "1.5", 12, kDigest, "1.4.0", "11", Result::Fails},
        Case{"release four parts", "1.5.0.1", 12, kDigest, "1.4.0", "11", Result::Fails},
        Case{"release leading zero", "1.05.0", 12, kDigest, "1.4.0", "11", Result::Fails},
        Case{"release trailing space", "1.5.0 ", 12, kDigest, "1.4.0", "11", Result::Fails},
        Case{"release empty", "", 12, kDigest, "1.4.0", "11", Result::Fails},
        Case{"installed build with plus", "1.4.0", 13, kDigest, "1.4.0", "+12", Result::Newer},
        Case{"installed build with plus, equal", "1.4.0", 12, kDigest, "1.4.0", "+12",
             Result::NotNewer},
        Case{"installed build negative", "1.4.0", 12, kDigest, "1.4.0", "-3", Result::Fails},
        Case{"installed build with letter", "1.4.0", 12, kDigest, "1.4.0", "12a", Result::Fails},
        Case{"installed build empty", "1.4.0", 12, kDigest, "1.4.0", "", Result::Fails},
        Case{"installed build missing", "1.4.0", 12, kDigest, "1.4.0", std::nullopt, Result::Fails},
        Case{"installed build with space", "1.4.0", 12, kDigest, "1.4.0", " 12", Result::Fails},
        Case{"installed build beyond 64 bits", "1.4.0", 12, kDigest, "1.4.0", "9223372036854775808",
             Result::Fails},
        Case{"installed build at 64 bits", "1.4.1", 12, kDigest, "1.4.0", "9223372036854775807",
             Result::Newer},
        Case{"release build 0", "1.5.0", 0, kDigest, "1.4.0", "11", Result::Fails},
        Case{"release build negative", "1.5.0", -4, kDigest, "1.4.0", "11", Result::Fails},
        Case{"digest of 63", "1.5.0", 12, QString(63, QLatin1Char('a')), "1.4.0", "11",
             Result::Fails},
        Case{"digest of 64 upper case", "1.5.0", 12, QString(64, QLatin1Char('F')), "1.4.0", "11",
             Result::Newer},
        Case{"digest of 65", "1.5.0", 12, QString(65, QLatin1Char('a')), "1.4.0", "11",
             Result::Fails},
        Case{"digest with g", "1.5.0", 12, QString(63, QLatin1Char('a')) + QLatin1Char('g'),
             "1.4.0", "11", Result::Fails},
        Case{"digest of 64 wide characters", "1.5.0", 12, QString(64, QChar(0xFF21)), "1.4.0", "11",
             Result::Fails}),
    test::CaseName());

TEST(WebsiteRelease, AnInfoValueThatIsNoTextGivesBuild0)
{
    // Only text is read: the integer 12 gives 0. A negative text is returned as a number and not
    // refused, so the failure that the table expects for "-3" has to come from newer.
    EXPECT_EQ(WebsiteRelease::buildNumber(QVariant(12)), 0);
    EXPECT_EQ(WebsiteRelease::buildNumber(QVariant(QStringLiteral("-9223372036854775808"))),
              std::numeric_limits<qint64>::min());
}

TEST(WebsiteRelease, DecodesTheThreeKeysAndIgnoresOthers)
{
    // Decoding does not judge the digest: the two characters "ab" pass here, although newer
    // insists on 64. The build is 2^53 + 1, which a double would round to 9007199254740992.
    const WebsiteRelease release = WebsiteRelease::decodeDocument(
        R"({"version": "1.4.0", "build": 9007199254740993, "sha256": "ab", "notes": [1]})");
    EXPECT_EQ(release.version, QStringLiteral("1.4.0"));
    EXPECT_EQ(release.build, 9007199254740993LL); // exact: not through a double
    EXPECT_EQ(release.sha256, QStringLiteral("ab"));
}

TEST(WebsiteRelease, RejectsDocumentsOfAnotherShape)
{
    // Wrong types, a fraction, null, missing keys, an array around the object and trailing text
    // are all refused. The exception here is JsonError, while newer throws UrlError, so code that
    // does both has two types to handle.
    for (const char *document : {
             R"({"version": "1.4.0", "build": "12", "sha256": "ab"})",
             R"({"version": "1.4.0", "sha256": "ab"})",
             R"({"version": "1.4.0", "build": 12})",
             R"({"build": 12, "sha256": "ab"})",
             R"({"version": 1.4, "build": 12, "sha256": "ab"})",
             R"({"version": "1.4.0", "build": 12.5, "sha256": "ab"})",
             R"({"version": "1.4.0", "build": null, "sha256": "ab"})",
             R"([{"version": "1.4.0", "build": 12, "sha256": "ab"}])",
             R"({"version": "1.4.0", "build": 12, "sha256": "ab"} trailing)",
             "",
         }) {
        EXPECT_THROW(WebsiteRelease::decodeDocument(document), JsonError) << document;
    }
}

} // namespace
