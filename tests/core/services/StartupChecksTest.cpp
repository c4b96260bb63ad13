// The two checks that decide whether a listed item may be switched: a user agent's file and a
// login app's bundle.

#include "core/services/BackgroundItemsScanner.h"

#include "support/AppFixtures.h"
#include "support/QtPrinters.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>
#include <unistd.h>

using namespace kelvo;
using namespace kelvo::test;
namespace Scanner = kelvo::BackgroundItemsScanner;

namespace {

// Compares with the path spelled out from QDir::homePath(), so a change to how the scanner builds
// the folder shows up here before it upsets the tests that write into it.
TEST(StartupChecks, UserAgentsIsTheHomesLaunchAgentsFolder)
{
    EXPECT_EQ(Scanner::userAgents(), QDir::homePath() + QStringLiteral("/Library/LaunchAgents"));
}

// Starts from one file that passes and adds neighbours that each depart from it. The path and the
// label are judged together, so most rows keep the good label and vary the path, while the second
// row keeps the good path and varies the label.
TEST(StartupChecks, AUserAgentMustBeThePlainOwnedFileItClaimsToBe)
{
    const QString agents = Scanner::userAgents();
    const QString label = QStringLiteral("com.example.agent");
    const QString good = agents + QStringLiteral("/com.example.agent.plist");
    writePlist(good, launchJob(label));
    // The link points at the valid file and lies in the right folder, so only its being a link can
    // get it refused.
    QFile::link(good, agents + QStringLiteral("/link.plist"));
    QDir().mkpath(agents + QStringLiteral("/folder.plist"));
    writePlist(agents + QStringLiteral("/other-owner.plist"), launchJob(label));
    // Giving a file to another user needs elevated rights, so without them the test stops here.
    // The group argument of -1 leaves the group as it is.
    ASSERT_EQ(::chown(QFile::encodeName(agents + QStringLiteral("/other-owner.plist")).constData(),
                      ::getuid() + 4242, static_cast<gid_t>(-1)),
              0);
    writePlist(agents + QStringLiteral("/sub/nested.plist"), launchJob(label));
    writePlist(agents + QStringLiteral("/wrong.txt"), launchJob(label));
    writeFile(agents + QStringLiteral("/broken.plist"), "<plist><dict>");
    // Here and in the next file the label in the request equals the one in the file, so the
    // refusal comes from the label itself and not from a mismatch.
    writePlist(agents + QStringLiteral("/apple.plist"), launchJob(QStringLiteral("com.apple.x")));
    writePlist(agents + QStringLiteral("/short.plist"), launchJob(QStringLiteral("a")));
    writePlist(agents + QStringLiteral("/no-label.plist"),
               {{QStringLiteral("Program"), QStringLiteral("/bin/true")}});
    // Same file name and same label as the good agent, which leaves the folder as the only
    // difference.
    const QString elsewhere = makeTempDir(QStringLiteral("agents"));
    writePlist(elsewhere + QStringLiteral("/com.example.agent.plist"), launchJob(label));

    // The last row spells the good file's own path with "/./" in it: it reaches the same file but
    // is refused, because the path must already be in its standard form.
    const struct
    {
        const char *name;
        QString path;
        QString label;
        bool valid;
    } cases[] = {
        {"the agent", good, label, true},
        {"a label unequal to the file's", good, QStringLiteral("com.example.other"), false},
        {"a link", agents + QStringLiteral("/link.plist"), label, false},
        {"a folder", agents + QStringLiteral("/folder.plist"), label, false},
        {"another owner", agents + QStringLiteral("/other-owner.plist"), label, false},
        {"a subfolder", agents + QStringLiteral("/sub/nested.plist"), label, false},
        {"another folder", elsewhere + QStringLiteral("/com.example.agent.plist"), label, false},
        {"another extension", agents + QStringLiteral("/wrong.txt"), label, false},
        {"not a property list", agents + QStringLiteral("/broken.plist"), label, false},
        {"the system's label", agents + QStringLiteral("/apple.plist"),
         QStringLiteral("com.apple.x"), false},
        {"a label outside the pattern", agents + QStringLiteral("/short.plist"),
         QStringLiteral("a"), false},
        {"no label in the file", agents + QStringLiteral("/no-label.plist"), label, false},
        {"a missing file", agents + QStringLiteral("/missing.plist"), label, false},
        {"a path not in standard form", agents + QStringLiteral("/./com.example.agent.plist"),
         label, false},
    };
    // EXPECT rather than ASSERT lets the remaining rows run after a mismatch, and the row's name
    // tells which one failed.
    for (const auto &c : cases) {
        EXPECT_EQ(Scanner::validUserAgent(c.path, c.label), c.valid) << c.name;
    }
}

// The result is the bundle's identifier, or nullopt for whatever may not be switched. One plain
// bundle succeeds, and the other rows spoil its path, its name or its identifier.
TEST(StartupChecks, AnAppIDNeedsAnAppBundleReachedWithoutLinks)
{
    const QString apps = makeTempDir(QStringLiteral("apps"));
    writeAppBundle(apps + QStringLiteral("/Notes.app"), QStringLiteral("com.example.notes"));
    QFile::link(apps + QStringLiteral("/Notes.app"), apps + QStringLiteral("/Linked.app"));
    // This folder and the next have a bundle's contents and a usable identifier, so only the name
    // decides: ".app" is needed, in lower case.
    writeAppBundle(apps + QStringLiteral("/Folder"), QStringLiteral("com.example.folder"));
    writeAppBundle(apps + QStringLiteral("/Upper.APP"), QStringLiteral("com.example.upper"));
    // A null string and an empty one are kept apart here, as no identifier and an empty
    // identifier. Both must end as nullopt, not as an empty id.
    writeAppBundle(apps + QStringLiteral("/NoID.app"), QString());
    writeAppBundle(apps + QStringLiteral("/Empty.app"), QStringLiteral(""));
    writeAppBundle(apps + QStringLiteral("/Kelvo.app"), QStringLiteral("app.kelvo.mac"));
    writeFile(apps + QStringLiteral("/File.app"), "not a bundle");

    const struct
    {
        const char *name;
        QString path;
        std::optional<QString> id;
    } cases[] = {
        {"an app", apps + QStringLiteral("/Notes.app"), QStringLiteral("com.example.notes")},
        {"a link to it", apps + QStringLiteral("/Linked.app"), std::nullopt},
        {"a trailing slash", apps + QStringLiteral("/Notes.app/"), std::nullopt},
        {"a folder without the extension", apps + QStringLiteral("/Folder"), std::nullopt},
        {"the extension in capitals", apps + QStringLiteral("/Upper.APP"), std::nullopt},
        {"no identifier", apps + QStringLiteral("/NoID.app"), std::nullopt},
        {"an empty identifier", apps + QStringLiteral("/Empty.app"), std::nullopt},
        {"Kelvo itself", apps + QStringLiteral("/Kelvo.app"), std::nullopt},
        {"a file", apps + QStringLiteral("/File.app"), std::nullopt},
        {"nothing there", apps + QStringLiteral("/Gone.app"), std::nullopt},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(Scanner::appID(c.path), c.id) << c.name;
    }
}

} // namespace
