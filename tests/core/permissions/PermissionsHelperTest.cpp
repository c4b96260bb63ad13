/*
 * Checks how disk access is judged by trying to open protected items, how the privacy pane is
 * opened, and how refusals are recognised in error texts. The probe tests use either a fake file
 * system that gives set answers and records the paths asked for, or real files under a temporary
 * home. The pane tests create a FakeWorkspace, which openPrivacy reaches without being passed it,
 * and read back the addresses it received.
 */
#include "core/permissions/PermissionsHelper.h"

#include "support/FakeFileSystem.h"
#include "support/FakeWorkspace.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace kelvo;
using namespace kelvo::test;
using PermissionsHelper::DiskAccess;

namespace {

// These paths start with a slash but are relative to the home folder; the tests append them to it
// directly.
const QString kSafari = QStringLiteral("/Library/Safari/History.db");
const QString kMail = QStringLiteral("/Library/Mail");
const QString kMessages = QStringLiteral("/Library/Messages/chat.db");

TEST(DiskAccessTest, RawValuesAreTheShownTexts)
{
    // The raw values double as display texts, so rewording one also changes what
    // diskAccessFromRawValue accepts.
    for (DiskAccess access : {DiskAccess::Granted, DiskAccess::Denied, DiskAccess::Unknown}) {
        EXPECT_EQ(PermissionsHelper::diskAccessFromRawValue(PermissionsHelper::rawValue(access)),
                  access);
    }
    EXPECT_EQ(PermissionsHelper::rawValue(DiskAccess::Denied),
              "Access blocked · If already enabled, quit and reopen Kelvo");
    EXPECT_EQ(PermissionsHelper::rawValue(DiskAccess::Unknown),
              "Unknown · Verify in System Settings");
    for (const char *other : {"granted", "Granted ", "Unknown", ""}) {
        EXPECT_FALSE(PermissionsHelper::diskAccessFromRawValue(QString::fromUtf8(other)));
    }
}

struct ProbeCase
{
    const char *name;
    QList<FileSystem::OpenProbe> answers; // Safari, Mail, Messages
    DiskAccess expected;
    // The number of paths expected to be asked, since probing ends at the first item that opens.
    qsizetype probes;
};

// GoogleTest finds this overload through the argument's namespace and prints the row's name
// instead of its bytes, so it must stay in the same namespace as ProbeCase.
void PrintTo(const ProbeCase &c, std::ostream *os)
{
    *os << c.name;
}

class DiskAccessProbeTest : public ::testing::TestWithParam<ProbeCase>
{
};

TEST_P(DiskAccessProbeTest, FoldsEveryAnswerIntoOneResult)
{
    using P = FileSystem::OpenProbe;
    const ProbeCase &c = GetParam();
    const QString home = makeTempDir(QStringLiteral("home"));
    FakeFileSystem fs;
    const QStringList paths{home + kSafari, home + kMail, home + kMessages};
    for (int i = 0; i < 3; ++i) {
        // A row may list fewer answers than there are paths; the rest count as Failed.
        // "first_opens" gives one answer and expects the other two paths not to be asked.
        fs.probes.insert(paths.at(i), c.answers.value(i, P::Failed));
    }
    EXPECT_EQ(PermissionsHelper::probeDiskAccess(home, fs), c.expected);
    // Compares the order as well as the number: with 2 probes the list must be Safari, then Mail.
    EXPECT_EQ(fs.probed, paths.mid(0, c.probes));
}

using P = FileSystem::OpenProbe;
// One item that opens outweighs a refusal: Refused then Opened gives Granted after two probes. If
// nothing opens, a single Refused is enough for Denied, and Unknown remains for Failed throughout.
// The names become part of the test names, so they may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, DiskAccessProbeTest,
    ::testing::Values(
        ProbeCase{"none_there", {P::Failed, P::Failed, P::Failed}, DiskAccess::Unknown, 3},
        ProbeCase{"safari_refused_mail_opens",
                  {P::Refused, P::Opened, P::Refused},
                  DiskAccess::Granted,
                  2},
        ProbeCase{"first_opens", {P::Opened}, DiskAccess::Granted, 1},
        ProbeCase{"all_refused", {P::Refused, P::Refused, P::Refused}, DiskAccess::Denied, 3},
        ProbeCase{
            "one_refused_rest_missing", {P::Failed, P::Failed, P::Refused}, DiskAccess::Denied, 3}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(DiskAccessTest, HasNothingToGrantOnThisSystem)
{
    // Only file permissions limit Kelvo here, so the notice hides as where access was given.
    EXPECT_EQ(PermissionsHelper::diskAccess(), DiskAccess::Granted);
}

TEST(DiskAccessTest, ProbesTheRealHomeFolder)
{
    // This machine has none of the protected items.
    EXPECT_EQ(PermissionsHelper::probeDiskAccess(), DiskAccess::Unknown);

    const QString home = makeTempDir(QStringLiteral("home"));
    writeFile(home + "/elsewhere.db", "x");
    QDir().mkpath(home + "/Library/Safari");
    // The target is a readable file, so following the link would give Granted.
    ASSERT_TRUE(QFile::link(home + "/elsewhere.db", home + kSafari));
    EXPECT_EQ(PermissionsHelper::probeDiskAccess(home), DiskAccess::Unknown)
        << "links are not followed";

    // The link stays in place, so the new folder alone turns Unknown into Granted.
    QDir().mkpath(home + kMail);
    EXPECT_EQ(PermissionsHelper::probeDiskAccess(home), DiskAccess::Granted)
        << "a folder opens too";
}

TEST(OpenPrivacyTest, OpensThePaneAndFallsBackToTheSettingsExtension)
{
    const QString first = QStringLiteral(
        "x-apple.systempreferences:com.apple.preference.security?Privacy_AppBundles");
    const QString second = QStringLiteral("x-apple.systempreferences:com.apple.settings."
                                          "PrivacySecurity.extension?Privacy_AppBundles");

    {
        // Each block has its own workspace that ends with the scope, so recorded addresses and set
        // failures do not carry over to the next one.
        FakeWorkspace workspace;
        EXPECT_TRUE(PermissionsHelper::openPrivacy(QStringLiteral("AppBundles")));
        ASSERT_EQ(workspace.opened.size(), 1);
        EXPECT_EQ(workspace.opened.at(0).toString(), first);
    }
    {
        FakeWorkspace workspace;
        // An address listed in "fail" is refused but still recorded, which is why two entries are
        // expected below.
        workspace.fail << first;
        EXPECT_TRUE(PermissionsHelper::openPrivacy(QStringLiteral("AppBundles")));
        ASSERT_EQ(workspace.opened.size(), 2);
        EXPECT_EQ(workspace.opened.at(1).toString(), second);
    }
    {
        FakeWorkspace workspace;
        workspace.fail << first << second;
        EXPECT_FALSE(PermissionsHelper::openPrivacy(QStringLiteral("AppBundles")));
        EXPECT_EQ(workspace.opened.size(), 2) << "the second address is tried once";
    }
    {
        FakeWorkspace workspace;
        PermissionsHelper::openPrivacy(QStringLiteral("AllFiles"));
        ASSERT_EQ(workspace.opened.size(), 1);
        EXPECT_EQ(workspace.opened.at(0).toString(),
                  "x-apple.systempreferences:com.apple.preference.security?Privacy_AllFiles");
    }
}

TEST(NeedsAppManagementTest, RecognisesRefusalsInAnyCase)
{
    // Case is ignored, but a whole phrase is needed: the word "permission" alone is not enough.
    // The typographic apostrophe in "don’t" matches and the straight one does not, so the two
    // similar rows must keep their different characters.
    const std::pair<const char *, bool> cases[] = {
        {"rm: /Applications/Foo.app: Operation NOT permitted", true},
        {"Requires App Management access", true},
        {"cp: Permission Denied", true},
        {"You don’t have permission to save the file", true},
        {"You DO NOT HAVE PERMISSION", true},
        {"You don't have permission to save the file", false},
        {"permission", false},
        {"", false},
    };
    for (const auto &[message, expected] : cases) {
        EXPECT_EQ(PermissionsHelper::needsAppManagement(QString::fromUtf8(message)), expected)
            << message;
    }
}

} // namespace
