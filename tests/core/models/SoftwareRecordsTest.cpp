/*
 * Checks the records for installed software, startup items and updates: how they decode, encode,
 * compare, hash and convert their enum values to and from text. Software records go through
 * JsonReader into SoftwareApp and back out through encode, while startup and update records are
 * filled in directly. Several tests copy a record and change one field, so that a differing result
 * can be traced to that field.
 */
#include "core/models/AppUpdateItem.h"
#include "core/models/JsonReader.h"
#include "core/models/SoftwareApp.h"
#include "core/models/StartupItem.h"

#include <QJsonDocument>
#include <QSet>

#include <gtest/gtest.h>

using namespace kelvo;

namespace {

TEST(SoftwareAppTest, IdentityFallsBackFromPathToUninstallNameToName)
{
    SoftwareApp app;
    app.name = QStringLiteral("Sketchpad");
    app.uninstall_name = QStringLiteral("sketchpad");
    app.path = QStringLiteral("/Applications/Sketchpad.app");
    EXPECT_EQ(app.id(), QStringLiteral("/Applications/Sketchpad.app"));
    // Each reset takes away the identity in use and uncovers the next one. The uninstall name
    // would stay hidden for as long as a path is set, so the path has to go first.
    app.path.reset();
    EXPECT_EQ(app.id(), QStringLiteral("sketchpad"));
    app.uninstall_name.reset();
    EXPECT_EQ(app.id(), QStringLiteral("Sketchpad"));
}

TEST(SoftwareAppTest, DecodingRules)
{
    // A missing key and an explicit null both leave the optional empty, and the unknown key
    // "extra" is skipped instead of refused.
    const QList<SoftwareApp> apps =
        SoftwareApp::listFromJson(R"([{"name": "A", "size": "1.2 GB"}, {"name": "B",
            "size": null, "bundle_id": "com.b", "extra": 5}])");
    ASSERT_EQ(apps.size(), 2);
    EXPECT_EQ(apps[0].size, QStringLiteral("1.2 GB"));
    EXPECT_FALSE(apps[0].bundle_id || apps[0].source || apps[0].uninstall_name || apps[0].path);
    EXPECT_FALSE(apps[1].size);
    EXPECT_EQ(apps[1].bundle_id, QStringLiteral("com.b"));

    EXPECT_TRUE(SoftwareApp::listFromJson("[]").isEmpty());
    // One bad element fails the whole list: in the first row "A" is valid, but the numeric size of
    // "B" still throws. A name is required and may not be null, and the top level must be an array
    // of objects.
    for (const char *bad :
         {R"([{"name": "A"}, {"name": "B", "size": 12}])", R"([{"size": "1 MB"}])",
          R"([{"name": null}])", R"({"name": "A"})", "", "[1]"}) {
        EXPECT_THROW(SoftwareApp::listFromJson(bad), JsonError) << bad;
    }
}

TEST(SoftwareAppTest, RoundTripAndEquality)
{
    const QByteArray document = R"({"name": "Notes Helper", "bundle_id": "com.x.notes",
        "source": "App Store", "uninstall_name": "notes-helper",
        "path": "/Applications/Notes Helper.app", "size": "400 KB"})";
    const SoftwareApp app = SoftwareApp::decode(JsonReader(JsonReader::parseObject(document)));
    // Comparing parsed objects leaves key order and spacing out of the result, so only keys and
    // values count.
    EXPECT_EQ(app.encode(), QJsonDocument::fromJson(document).object());

    SoftwareApp bare;
    bare.name = QStringLiteral("X");
    // Optionals without a value are left out of the object, not written as null.
    EXPECT_EQ(bare.encode(), (QJsonObject{{QStringLiteral("name"), QStringLiteral("X")}}));

    SoftwareApp other = app;
    other.size = QStringLiteral("401 KB");
    EXPECT_NE(app, other);
    // Three insertions leave two entries: the repeated app collapses, which needs equal records to
    // have equal hashes, while the other size keeps the second record apart.
    EXPECT_EQ(QSet<SoftwareApp>({app, other, app}).size(), 2);
}

TEST(StartupItemTest, Editable)
{
    StartupItem login;
    login.id = QStringLiteral("login.Sketchpad");
    login.name = QStringLiteral("Sketchpad");
    login.kind = StartupItem::Kind::Login;
    login.allowed = false;
    EXPECT_FALSE(login.editable()); // no bundle id
    login.bundleID = QStringLiteral("com.x.sketchpad");
    EXPECT_TRUE(login.editable());
    // Copied after the bundle id was set, so the missing "allowed" is all that blocks editing.
    // Unset is not the same as false: the login item is editable with false.
    StartupItem unknown = login;
    unknown.allowed.reset();
    EXPECT_FALSE(unknown.editable());
    EXPECT_NE(login, unknown);
    // Hashes of unequal records may collide in general; this pins that an unset "allowed" and a
    // false one hash differently here.
    EXPECT_NE(qHash(login), qHash(unknown));
    StartupItem withIssue = login;
    withIssue.issue = QStringLiteral("Needs approval");
    EXPECT_FALSE(withIssue.editable());

    // These kinds are editable without a bundle id being set, unlike the login kind above.
    for (const auto kind : {StartupItem::Kind::BackgroundApp, StartupItem::Kind::LaunchAgent}) {
        StartupItem item;
        item.kind = kind;
        item.allowed = true;
        EXPECT_TRUE(item.editable());
    }
    for (const auto kind : {StartupItem::Kind::Helper, StartupItem::Kind::Managed}) {
        // Starting from the editable login item leaves the kind as the only reason for the
        // refusal.
        StartupItem item = login;
        item.kind = kind;
        EXPECT_FALSE(item.editable());
    }
}

TEST(StartupItemTest, KindRawValuesAreExact)
{
    const std::pair<StartupItem::Kind, const char *> table[] = {
        {StartupItem::Kind::Helper, "Bundled helper"},
        {StartupItem::Kind::BackgroundApp, "Background item"},
        {StartupItem::Kind::LaunchAgent, "User agent"},
        {StartupItem::Kind::Managed, "System managed"},
        {StartupItem::Kind::Login, "Open at Login"},
    };
    for (const auto &[kind, raw] : table) {
        EXPECT_EQ(StartupItem::rawValue(kind), QString::fromUtf8(raw));
        EXPECT_EQ(StartupItem::kindFromRawValue(QString::fromUtf8(raw)), kind);
    }
    // The lookup is case-sensitive and wants the full text, so neither a lower-case spelling nor a
    // short form finds the login kind.
    EXPECT_FALSE(StartupItem::kindFromRawValue(QStringLiteral("open at login")));
    EXPECT_FALSE(StartupItem::kindFromRawValue(QStringLiteral("login")));
}

TEST(AppUpdateItemTest, SourcesAndEquality)
{
    const std::pair<UpdateSource, const char *> table[] = {
        {UpdateSource::AppStore, "appStore"},
        {UpdateSource::Sparkle, "sparkle"},
        {UpdateSource::Homebrew, "homebrew"},
        {UpdateSource::Website, "website"},
    };
    for (const auto &[source, raw] : table) {
        EXPECT_EQ(rawValue(source), QString::fromUtf8(raw));
        EXPECT_EQ(updateSourceFromRawValue(QString::fromUtf8(raw)), source);
    }
    EXPECT_FALSE(updateSourceFromRawValue(QStringLiteral("AppStore")));

    // The values are given by position, so swapping two members of the same type in AppUpdateItem
    // would change their meaning here without a compile error.
    AppUpdateItem item{QStringLiteral("brew:wget"),
                       QStringLiteral("wget"),
                       QStringLiteral("1.0"),
                       QStringLiteral("1.1"),
                       UpdateSource::Homebrew,
                       std::nullopt,
                       std::nullopt,
                       false,
                       false};
    AppUpdateItem withUrl = item;
    withUrl.downloadURL = QUrl(QStringLiteral("https://example.org/wget.tar.gz"));
    EXPECT_NE(item, withUrl);
    AppUpdateItem sameUrl = withUrl;
    // Building the URL a second time shows that equality rests on its content, and equal items
    // must then hash alike.
    sameUrl.downloadURL = QUrl(QStringLiteral("https://example.org/wget.tar.gz"));
    EXPECT_EQ(withUrl, sameUrl);
    EXPECT_EQ(qHash(withUrl), qHash(sameUrl));
    AppUpdateItem pinned = item;
    pinned.pinned = true;
    EXPECT_NE(item, pinned);
}

} // namespace
