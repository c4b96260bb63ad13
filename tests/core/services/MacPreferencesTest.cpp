/*
 * Checks how boolean preferences are read from and written to property list files in the test
 * home. Catalog rows go into MacPreferences, which works through PreferenceFiles, and the tests
 * then parse the resulting files themselves instead of trusting a read through the same object. A
 * second, redirected folder plays the part of the managed preferences that force a value. Failures
 * are FoundationError exceptions, compared by code. The last test puts QuietTweaks on top and
 * follows a whole apply and restore with its undo file.
 */
#include "core/services/MacPreferences.h"

#include "core/services/QuietAICatalog.h"
#include "core/services/QuietTweaks.h"
#include "platform/FoundationError.h"
#include "platform/PreferenceFiles.h"
#include "platform/PropertyList.h"
#include "platform/SystemTools.h"
#include "support/FakeFileSystem.h"
#include "support/QtPrinters.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace kelvo {
namespace {

// Returns a copy, so a test may alter it without touching the catalog. An unknown key gives a
// default row, not a failure, and shows only in the checks that follow.
QuietTweak row(const QString &key)
{
    for (const QuietTweak &tweak : QuietAICatalog::tweaks()) {
        if (tweak.key == key) {
            return tweak;
        }
    }
    return {};
}

// Gives nullopt when the call succeeds, which equals no expected code. Exceptions of other types
// pass through and fail the test.
std::optional<FoundationError::Code> failure(const std::function<void()> &call)
{
    try {
        call();
    } catch (const FoundationError &error) {
        return error.code();
    }
    return std::nullopt;
}

// Quiet's preferences through the stand-in preference files of the test home.
class MacPreferencesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        root = QDir::homePath() + QStringLiteral("/Library/Preferences");
        // The folder is removed and not made again, so every key starts unset and a test can tell
        // from the folder's absence that nothing was written.
        QDir(root).removeRecursively();
        managed = test::makeTempDir(QStringLiteral("managed"));
        // Keeps managed preferences of the machine running the tests from deciding the results.
        SystemPaths::table().setOverride(QString::fromLatin1(PreferenceFiles::kManagedRoot),
                                         managed);
    }
    // The table is shared beyond this fixture; an override left in place would point later tests
    // at this test's folder.
    void TearDown() override { SystemPaths::table().clearOverrides(); }

    QString file(const QString &name) const { return root + QLatin1Char('/') + name; }
    // Content that does not parse gives the same empty map as an empty dictionary, so comparing
    // with an empty map cannot tell the two apart.
    QVariantMap contents(const QString &name) const
    {
        const auto document = PropertyList::parse(test::readFile(file(name)));
        return document ? document->root.toMap() : QVariantMap{};
    }

    QString root;
    QString managed;
    PreferenceFiles files;
    // Built from files, so it has to be declared after it: members are initialised in order of
    // declaration.
    MacPreferences prefs{files};
};

TEST_F(MacPreferencesTest, ReadsAndWritesTheDomainFiles)
{
    const QuietTweak pathbar = row(QStringLiteral("ShowPathbar"));
    // A key that is not set reads as nothing, which is distinct from false.
    EXPECT_EQ(prefs.read(pathbar), std::nullopt);
    prefs.write(true, pathbar);
    EXPECT_EQ(prefs.read(pathbar), true);
    EXPECT_EQ(contents(QStringLiteral("com.apple.finder.plist")),
              (QVariantMap{{QStringLiteral("ShowPathbar"), true}}));
    // Writing nothing deletes the key; the dictionary left behind is empty.
    prefs.write(std::nullopt, pathbar);
    EXPECT_EQ(prefs.read(pathbar), std::nullopt);
    EXPECT_EQ(contents(QStringLiteral("com.apple.finder.plist")), QVariantMap{});
}

TEST_F(MacPreferencesTest, GlobalIsTheAnyApplicationDomain)
{
    const QuietTweak extensions = row(QStringLiteral("AppleShowAllExtensions"));
    EXPECT_EQ(prefs.domain(extensions), PreferenceDomains::kAnyApplication);
    prefs.write(true, extensions);
    EXPECT_EQ(contents(QStringLiteral(".GlobalPreferences.plist")),
              (QVariantMap{{QStringLiteral("AppleShowAllExtensions"), true}}));
    // The global domain must not be taken as an ordinary domain name and end up in a file called
    // after it.
    EXPECT_FALSE(QFileInfo::exists(file(QStringLiteral("global.plist"))));
}

TEST_F(MacPreferencesTest, DomainFailures)
{
    const QuietTweak siri = row(QStringLiteral("allowAssistant"));
    EXPECT_EQ(failure([&] { prefs.domain(siri); }), FoundationError::FileWriteNoPermission);
    // The domain is refused before any file is looked at, so even a read reports the
    // write-permission code.
    EXPECT_EQ(failure([&] { prefs.read(siri); }), FoundationError::FileWriteNoPermission);
    EXPECT_EQ(failure([&] { prefs.write(false, siri); }), FoundationError::FileWriteNoPermission);
    // A domain that would name a file outside the preferences root.
    QuietTweak escape = row(QStringLiteral("ShowPathbar"));
    // The first climbs out of the folder and the last contains a separator. The middle one would
    // reach the global file by its file name instead of through the any-application domain.
    for (const char *domain : {"../Kelvo/escape", ".GlobalPreferences", "a/b"}) {
        escape.domain = QString::fromUtf8(domain);
        EXPECT_EQ(failure([&] { prefs.write(true, escape); }),
                  FoundationError::FileWriteNoPermission)
            << domain;
    }
    // Holds because SetUp() removed the folder: a refused write must not even create it.
    EXPECT_FALSE(QFileInfo::exists(root));
}

TEST_F(MacPreferencesTest, AForcedKeyCannotBeReadOrWritten)
{
    const QuietTweak autohide = row(QStringLiteral("autohide"));
    // The key's presence in the managed file is what forces it; the value false makes no
    // difference to the refusal.
    test::writeFile(managed + QStringLiteral("/com.apple.dock.plist"),
                    *PropertyList::toXml(QVariantMap{{QStringLiteral("autohide"), false}}));
    EXPECT_EQ(failure([&] { prefs.read(autohide); }), FoundationError::FileReadNoPermission);
    EXPECT_EQ(failure([&] { prefs.write(true, autohide); }), FoundationError::FileReadNoPermission);
}

TEST_F(MacPreferencesTest, AValueThatIsNotABooleanIsCorrupt)
{
    // An integer 1 must not pass for true, so the value is stored explicitly as qint64.
    test::writeFile(file(QStringLiteral("com.apple.dock.plist")),
                    *PropertyList::toBinary(QVariantMap{{QStringLiteral("autohide"), qint64(1)}}));
    EXPECT_EQ(failure([&] { prefs.read(row(QStringLiteral("autohide"))); }),
              FoundationError::PropertyListReadCorrupt);
}

TEST_F(MacPreferencesTest, AnUnparsableFileFailsAndIsLeftByteForByte)
{
    // The XML breaks off after a key, with no value and no closing tags.
    const QByteArray damaged("<?xml version=\"1.0\"?><plist><dict><key>Other</key>");
    test::writeFile(file(QStringLiteral("com.apple.finder.plist")), damaged);
    const QuietTweak pathbar = row(QStringLiteral("ShowPathbar"));
    EXPECT_EQ(failure([&] { prefs.read(pathbar); }), FoundationError::FileReadNoPermission);
    // Starting over with a fresh dictionary would make this write succeed but lose whatever else
    // the file held, so it has to fail.
    EXPECT_EQ(failure([&] { prefs.write(true, pathbar); }), FoundationError::FileWriteUnknown);
    EXPECT_EQ(test::readFile(file(QStringLiteral("com.apple.finder.plist"))), damaged);
}

TEST_F(MacPreferencesTest, AWriteThatDoesNotReadBackFails)
{
    test::FakeFileSystem disk;
    PreferenceFiles lossy(disk);
    MacPreferences store(lossy);
    const QuietTweak pathbar = row(QStringLiteral("ShowPathbar"));
    // This write must get through, so that there is an old value for the dropped one to leave
    // behind.
    store.write(false, pathbar);
    // The disk reports the next write done but keeps the old content.
    disk.dropWrite.insert(file(QStringLiteral("com.apple.finder.plist")));
    // The file still says false after true was written, and reading it back exposes the
    // difference.
    EXPECT_EQ(failure([&] { store.write(true, pathbar); }), FoundationError::FileWriteUnknown);
    EXPECT_EQ(store.read(pathbar), false);
}

TEST_F(MacPreferencesTest, ApplyAndRestoreThroughTheFiles)
{
    // One key the preset changes and one it does not know: tilesize has to survive both apply and
    // restore.
    test::writeFile(file(QStringLiteral("com.apple.dock.plist")),
                    *PropertyList::toXml(QVariantMap{{QStringLiteral("show-recents"), true},
                                                     {QStringLiteral("tilesize"), qint64(48)}}));
    const QString undo =
        test::makeTempDir(QStringLiteral("undo")) + QStringLiteral("/Quiet/undo.json");
    QuietTweaks tweaks(std::make_shared<MacPreferences>(files), undo);
    QList<QuietTweak> recommended;
    const QSet<QString> keys = QuietAICatalog::presetIDs(QuietPreset::Recommended);
    for (const QuietTweak &tweak : QuietAICatalog::tweaks()) {
        if (keys.contains(tweak.key)) {
            recommended << tweak;
        }
    }
    // Counts the values that really changed, one in each of the four files checked below.
    EXPECT_EQ(tweaks.apply(recommended), 4);
    EXPECT_EQ(contents(QStringLiteral("com.apple.dock.plist")),
              (QVariantMap{{QStringLiteral("show-recents"), false},
                           {QStringLiteral("tilesize"), qint64(48)}}));
    EXPECT_EQ(contents(QStringLiteral("com.apple.finder.plist")),
              (QVariantMap{{QStringLiteral("ShowPathbar"), true}}));
    EXPECT_EQ(contents(QStringLiteral(".GlobalPreferences.plist")),
              (QVariantMap{{QStringLiteral("AppleShowAllExtensions"), true}}));
    EXPECT_EQ(contents(QStringLiteral("com.apple.desktopservices.plist")),
              (QVariantMap{{QStringLiteral("DSDontWriteNetworkStores"), true}}));
    // Everything already has its wanted value, so a second run changes nothing.
    EXPECT_EQ(tweaks.apply(recommended), 0);

    EXPECT_EQ(tweaks.restore(), 4);
    EXPECT_EQ(contents(QStringLiteral("com.apple.dock.plist")),
              (QVariantMap{{QStringLiteral("show-recents"), true},
                           {QStringLiteral("tilesize"), qint64(48)}}));
    // ShowPathbar was unset before, so restoring removes the key instead of writing false.
    EXPECT_EQ(contents(QStringLiteral("com.apple.finder.plist")), QVariantMap{});
    // The undo file stays but is emptied once everything is restored.
    EXPECT_EQ(test::readFile(undo), QByteArray("{}"));
}

} // namespace
} // namespace kelvo
