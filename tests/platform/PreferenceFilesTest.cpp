/*
 * Checks how PreferenceFiles reads, changes and writes property list files, with its folders
 * redirected through SystemPaths to temporary ones. A change made with setValue goes to the file
 * through synchronize, which also takes in what others wrote meanwhile; value does not notice
 * outside writes before that. When synchronize fails, the change is dropped. Managed folders are a
 * separate source, asked through isForced.
 */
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

// Preferences and managed preferences in folders of the test's own.
class PreferenceFilesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The Preferences folder itself is not created, so a test can tell by its existence
        // whether anything was written.
        root = test::makeTempDir(QStringLiteral("prefs")) + QStringLiteral("/Preferences");
        managed = test::makeTempDir(QStringLiteral("managed"));
        SystemPaths::table().setOverride(QString::fromLatin1(PreferenceFiles::kPreferencesRoot),
                                         root);
        SystemPaths::table().setOverride(QString::fromLatin1(PreferenceFiles::kManagedRoot),
                                         managed);
    }
    // The table is shared by the whole process; overrides left behind would reach other tests.
    void TearDown() override { SystemPaths::table().clearOverrides(); }

    QString file(const QString &domain) const
    {
        return root + QLatin1Char('/') + domain + ".plist";
    }

    // The values must be ones a property list can carry, since serialize gives no bytes to write
    // otherwise.
    void writePlist(const QString &path, const QVariantMap &values, PropertyList::Format format)
    {
        test::writeFile(path, *PropertyList::serialize(values, format));
    }

    PropertyList::Document readPlist(const QString &path)
    {
        const auto document = PropertyList::parse(test::readFile(path));
        // A parse failure is recorded and an empty document returned, so the caller's comparisons
        // still run.
        EXPECT_TRUE(document) << path.toStdString();
        return document.value_or(PropertyList::Document{});
    }

    QString root;
    QString managed;
};

TEST_F(PreferenceFilesTest, RootsComeFromThePathTable)
{
    EXPECT_EQ(PreferenceFiles::preferencesRoot(), root);
    EXPECT_EQ(PreferenceFiles::managedRoot(), managed);
    // Without overrides the built-in defaults show, so from here on only paths are compared and no
    // file is touched.
    SystemPaths::table().clearOverrides();
    EXPECT_EQ(PreferenceFiles::preferencesRoot(), QDir::homePath() + "/Library/Preferences");
    EXPECT_EQ(PreferenceFiles::managedRoot(), QStringLiteral("/Library/Managed Preferences"));
}

TEST_F(PreferenceFilesTest, OnlyNamesThatStayInTheRoot)
{
    PreferenceFiles store;
    for (const char *name : {"com.apple.finder", "com.apple.desktopservices", "a-b_c.9", "x"}) {
        EXPECT_TRUE(store.accepts(QString::fromUtf8(name))) << name;
    }
    EXPECT_TRUE(store.accepts(PreferenceDomains::kAnyApplication));
    // A name becomes part of a path, so slashes and leading dots could lead out of the root or
    // hide the file. Also refused are the empty name, a space, a newline, a tilde, an asterisk and
    // a letter outside ASCII.
    for (const char *name : {"", ".hidden", "..", "../escape", "a/b", "/etc/passwd", "com apple",
                             "café", "a\nb", "~user", "global*"}) {
        EXPECT_FALSE(store.accepts(QString::fromUtf8(name))) << name;
        // A refused name must not reach the disk even when a change was made for it.
        store.setValue(QStringLiteral("k"), QVariant(true), QString::fromUtf8(name));
        EXPECT_FALSE(store.synchronize(QString::fromUtf8(name))) << name;
    }
    EXPECT_FALSE(QFileInfo::exists(root));
}

TEST_F(PreferenceFilesTest, ANewFileIsBinaryAndTheAnyApplicationDomainIsGlobalPreferences)
{
    PreferenceFiles store;
    store.setValue(QStringLiteral("AppleShowAllExtensions"), QVariant(true),
                   PreferenceDomains::kAnyApplication);
    ASSERT_TRUE(store.synchronize(PreferenceDomains::kAnyApplication));
    // The any-application domain has a name of its own on disk, so file() does not apply.
    const PropertyList::Document document = readPlist(root + "/.GlobalPreferences.plist");
    EXPECT_EQ(document.format, PropertyList::Format::Binary);
    EXPECT_EQ(document.root.toMap(),
              (QVariantMap{{QStringLiteral("AppleShowAllExtensions"), true}}));
}

TEST_F(PreferenceFilesTest, OtherKeysAndTheFilesFormatAreKept)
{
    const QVariantMap others{
        {QStringLiteral("FXPreferredViewStyle"), QStringLiteral("Nlsv")},
        {QStringLiteral("Count"), qint64(7)},
        {QStringLiteral("Nested"), QVariantMap{{QStringLiteral("List"), QVariantList{1.5, true}}}},
        {QStringLiteral("ShowPathbar"), false},
    };
    // A different domain for either format keeps the first pass's file out of the second.
    for (const auto format : {PropertyList::Format::Xml, PropertyList::Format::Binary}) {
        const QString domain =
            format == PropertyList::Format::Xml ? "com.apple.finder" : "com.apple.dock";
        writePlist(file(domain), others, format);
        PreferenceFiles store;
        // Reads the file without a synchronize before it: a new store loads a domain when first
        // asked.
        EXPECT_EQ(store.value(QStringLiteral("ShowPathbar"), domain), QVariant(false));
        store.setValue(QStringLiteral("ShowPathbar"), QVariant(true), domain);
        // An empty optional removes the key.
        store.setValue(QStringLiteral("Count"), std::nullopt, domain);
        ASSERT_TRUE(store.synchronize(domain));
        const PropertyList::Document document = readPlist(file(domain));
        EXPECT_EQ(document.format, format);
        QVariantMap expected = others;
        expected.insert(QStringLiteral("ShowPathbar"), true);
        expected.remove(QStringLiteral("Count"));
        EXPECT_EQ(document.root.toMap(), expected);
        EXPECT_EQ(store.value(QStringLiteral("Count"), domain), std::nullopt);
    }
}

TEST_F(PreferenceFilesTest, SynchronisingReadsTheFileAgain)
{
    const QString domain = QStringLiteral("com.apple.finder");
    writePlist(file(domain), {{QStringLiteral("ShowPathbar"), false}}, PropertyList::Format::Xml);
    PreferenceFiles store;
    ASSERT_TRUE(store.synchronize(domain));
    EXPECT_EQ(store.value(QStringLiteral("ShowPathbar"), domain), QVariant(false));

    // Another application writes meanwhile: its keys survive our next write.
    writePlist(file(domain), {{QStringLiteral("ShowPathbar"), true}, {QStringLiteral("New"), 1}},
               PropertyList::Format::Xml);
    // Still false although the file says true: the store answers from its last read.
    EXPECT_EQ(store.value(QStringLiteral("ShowPathbar"), domain), QVariant(false));
    // No change is waiting to be written, so this only takes in the new contents.
    ASSERT_TRUE(store.synchronize(domain));
    EXPECT_EQ(store.value(QStringLiteral("ShowPathbar"), domain), QVariant(true));
    store.setValue(QStringLiteral("ShowStatusBar"), QVariant(true), domain);
    ASSERT_TRUE(store.synchronize(domain));
    EXPECT_EQ(readPlist(file(domain)).root.toMap(),
              (QVariantMap{{QStringLiteral("ShowPathbar"), true},
                           {QStringLiteral("New"), qint64(1)},
                           {QStringLiteral("ShowStatusBar"), true}}));
}

TEST_F(PreferenceFilesTest, AFileThatCannotBeParsedIsNeverWrittenOver)
{
    const QString domain = QStringLiteral("com.apple.finder");
    // Truncated XML, a binary header with garbage behind it, an empty file, and a well-formed list
    // whose root is an array. The last one is a property list but has no keys to change, so it is
    // refused as well.
    for (const QByteArray &bytes :
         {QByteArray("<?xml version=\"1.0\"?><plist><dict><key>"), QByteArray("bplist00garbage"),
          QByteArray(""), *PropertyList::toXml(QVariantList{true})}) {
        test::writeFile(file(domain), bytes);
        PreferenceFiles store;
        // Fails even with no change to write.
        EXPECT_FALSE(store.synchronize(domain));
        store.setValue(QStringLiteral("ShowPathbar"), QVariant(true), domain);
        EXPECT_FALSE(store.synchronize(domain));
        EXPECT_EQ(test::readFile(file(domain)), bytes);
        // The failed change is dropped, not kept for a later write.
        test::writeFile(file(domain), *PropertyList::toXml(QVariantMap{}));
        ASSERT_TRUE(store.synchronize(domain));
        EXPECT_EQ(readPlist(file(domain)).root.toMap(), QVariantMap{});
    }
}

TEST_F(PreferenceFilesTest, AnUnreadableFileOrAFailedWriteReportsFailure)
{
    const QString domain = QStringLiteral("com.apple.dock");
    writePlist(file(domain), {{QStringLiteral("autohide"), false}}, PropertyList::Format::Binary);
    test::FakeFileSystem files;
    PreferenceFiles store(files);
    // Failures are set by path. Reads that are not listed reach the real file written above, which
    // is where the false at the end comes from.
    files.failRead.insert(file(domain));
    EXPECT_FALSE(store.synchronize(domain));
    files.failRead.clear();
    files.failWrite.insert(file(domain));
    store.setValue(QStringLiteral("autohide"), QVariant(true), domain);
    EXPECT_FALSE(store.synchronize(domain));
    // After the failed write the store shows the file's false again, not the true that never got
    // there.
    EXPECT_EQ(store.value(QStringLiteral("autohide"), domain), QVariant(false));
}

TEST_F(PreferenceFilesTest, ForcedValuesComeFromTheUsersManagedFolderAndTheRoot)
{
    // The test home belongs to the user the tests run as.
    const QString user = QFileInfo(QDir::homePath()).owner();
    // One list lies in a folder named after the user and one directly in the managed root: both
    // places count.
    writePlist(managed + "/" + user + "/com.apple.dock.plist", {{QStringLiteral("autohide"), true}},
               PropertyList::Format::Xml);
    writePlist(managed + "/.GlobalPreferences.plist", {{QStringLiteral("AppleShowAllFiles"), 1}},
               PropertyList::Format::Binary);
    PreferenceFiles store;
    EXPECT_TRUE(store.isForced(QStringLiteral("autohide"), QStringLiteral("com.apple.dock")));
    // Forcing goes by key and by domain: launchanim is missing from the dock's managed list, and
    // autohide is managed for the dock but not for the finder.
    EXPECT_FALSE(store.isForced(QStringLiteral("launchanim"), QStringLiteral("com.apple.dock")));
    EXPECT_TRUE(
        store.isForced(QStringLiteral("AppleShowAllFiles"), PreferenceDomains::kAnyApplication));
    EXPECT_FALSE(store.isForced(QStringLiteral("autohide"), QStringLiteral("com.apple.finder")));
}

} // namespace
} // namespace kelvo
