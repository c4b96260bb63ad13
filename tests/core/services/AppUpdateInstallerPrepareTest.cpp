/*
 * Runs the installer's prepare step from download to staged app, using local servers and fake
 * command-line tools in place of the real ones. The fixture holds the servers, the tools, a
 * temporary folder and the progress reports; a test changes some of these and then calls run(),
 * which returns either the staged path or the failure's text. Arrangements have to be made before
 * the file tree is recorded, since the closing check treats paths added afterwards as output of
 * prepare. Single tests cover the successful paths and a few special ones, while a table of cases
 * covers the failures, including which volumes must be detached afterwards.
 */
#include "core/services/AppUpdateInstaller.h"

#include "core/cli/FailureText.h"
#include "support/AppBundles.h"
#include "support/AsyncWait.h"
#include "support/CaseNames.h"
#include "support/FakeInstallerTools.h"
#include "support/LocalHttpServer.h"
#include "support/QtPrinters.h"
#include "support/TestEnvironment.h"
#include "support/ZipBuilder.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>

#include <gtest/gtest.h>

namespace kelvo {
namespace {

using test::FakeInstallerTools;
using test::LocalHttpServer;
using test::ZipBuilder;
namespace Installer = AppUpdateInstaller;
using Step = FakeInstallerTools::Step;

// Not a real image: the attach step is faked and presents the folder given to setImage(). Only the
// identity of these bytes matters, for the saved release.dmg and for the checksum.
const QByteArray kImage = "a disk image";

// Holds the same app identifier and version as the bundle in the fake disk image, so both
// container kinds are expected to stage version 2.0. Mode 0755 on the program lets the zip test
// see whether extraction keeps the executable bit.
QByteArray demoZip()
{
    return ZipBuilder()
        .folder("Demo.app")
        .file("Demo.app/Contents/Info.plist",
              "<plist version=\"1.0\"><dict><key>CFBundleIdentifier</key><string>com.example.app"
              "</string><key>CFBundleShortVersionString</key><string>2.0</string></dict></plist>")
        .file("Demo.app/Contents/MacOS/Demo", "#!/bin/sh\n", 0755)
        .bytes();
}

// Gives lower-case hex. The checksum test upper-cases it to show that the letter case of the
// expected value does not matter.
QString sha256(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// GoogleTest builds a new fixture for each test, so routes, tool settings and files changed by one
// test do not reach the next. The team identifier is the exception and is reset by hand.
struct Prepare : ::testing::Test
{
    LocalHttpServer server{LocalHttpServer::Transport::Https};
    LocalHttpServer plain;
    FakeInstallerTools tools;
    QString root = test::makeTempDir(QStringLiteral("prepare"));
    // This and `image` are built from `root`, so they must stay declared after it: members are
    // initialised in declaration order.
    QString work = root + QStringLiteral("/work");
    QString image = root + QStringLiteral("/image");
    // Empty by default, which leaves out the "Checking download" stage and the codesign and spctl
    // runs on the container. It also decides whether a redirect to https is followed. Set it
    // before run().
    std::optional<QString> checksum;
    // Guards `reports`, which the progress callback appends to while the test waits for the
    // future.
    QMutex mutex;
    // One entry per callback in order of arrival, so a stage appears several times when its
    // progress is reported repeatedly.
    QList<QPair<QString, std::optional<double>>> reports;

    Prepare()
    {
        QDir().mkpath(work);
        test::makeAppBundle(image + QStringLiteral("/Demo.app"),
                            test::bundleInfo("com.example.app", "2.0"));
        // A link beside the app, inside the image. Staging must succeed with it there, so it must
        // not count towards the single app bundle that the layout check wants.
        QFile::link(QStringLiteral("/Applications"), image + QStringLiteral("/Applications"));
        tools.setImage(image);
        // json() serves here just to carry raw bytes as a response body; neither route returns
        // JSON.
        server.route(QStringLiteral("/Demo.dmg"), LocalHttpServer::Response::json(kImage));
        server.route(QStringLiteral("/Demo.zip"), LocalHttpServer::Response::json(demoZip()));
        // Ten capitals and digits, the form that prepare insists on when a checksum is set. The
        // value reappears in the codesign requirement that the checksum test compares.
        Installer::setTeamIdentifierForTesting(QStringLiteral("ABCDE12345"));
    }
    // The override is not part of the fixture, so without this reset it would carry over into
    // later tests of the same process.
    ~Prepare() override { Installer::setTeamIdentifierForTesting(std::nullopt); }

    void redirect(const QString &from, const QUrl &to)
    {
        LocalHttpServer::Response moved;
        moved.status = 302;
        moved.headers.append({"Location", to.toEncoded()});
        server.route(from, moved);
    }

    // The staged path, or the failure's text.
    std::variant<QString, QString> run(const QUrl &url)
    {
        // The callback captures `this`, so the fixture must outlive the work. Waiting for the
        // future below, before run() returns, keeps that true.
        const QFuture<QString> prepared = Installer::prepare(
            url, work, checksum, [this](const QString &stage, std::optional<double> fraction) {
                QMutexLocker lock(&mutex);
                reports.append({stage, fraction});
            });
        // EXPECT rather than ASSERT, because GoogleTest's fatal assertions return without a value
        // and so need a void function. After a timeout, result() below goes on blocking until the
        // future ends.
        EXPECT_TRUE(test::waitForFuture(prepared, 30000));
        try {
            // Both alternatives are QString, so the index has to be named; a plain QString could
            // not tell success (0) from failure (1). result() rethrows an exception stored in the
            // future, which leads to the handler below.
            return std::variant<QString, QString>(std::in_place_index<0>, prepared.result());
        } catch (...) {
            return std::variant<QString, QString>(std::in_place_index<1>,
                                                  describeFailure(std::current_exception()));
        }
    }

    // Merges only neighbouring repeats: "Downloading", "Downloading", "Preparing update" becomes
    // two entries. A stage that came back after another one would be listed again, so comparisons
    // with this list also check the order.
    QStringList stages()
    {
        QMutexLocker lock(&mutex);
        QStringList texts;
        for (const auto &[stage, fraction] : reports) {
            if (texts.isEmpty() || texts.last() != stage) {
                texts << stage;
            }
        }
        return texts;
    }
};

// The checks every run ends with: nothing left mounted, nothing written outside the working
// folder but the tools' log.
void expectCleanEnd(Prepare &p, const QStringList &before)
{
    EXPECT_TRUE(p.tools.mounted().isEmpty()) << p.tools.mounted().join(' ').toStdString();
    // The mount point used by the case that attaches outside the volumes folder. It has to be gone
    // after the detach.
    EXPECT_FALSE(QFileInfo::exists(p.root + QStringLiteral("/Elsewhere/Kelvo")));
    // Paths are relative to the root. A new "work/release.zip" passes, while a new "escaped"
    // directly in the root fails.
    for (const QString &path : test::fileTree(p.root)) {
        if (!before.contains(path)) {
            EXPECT_TRUE(path.startsWith(QLatin1String("work/")))
                << path.toStdString() << " was written outside the working folder";
        }
    }
}

TEST_F(Prepare, StagesTheAppOfADiskImage)
{
    const QStringList before = test::fileTree(root);
    const auto result = run(server.url("/Demo.dmg"));
    ASSERT_EQ(result.index(), 0u) << std::get<1>(result).toStdString();
    EXPECT_EQ(std::get<0>(result), work + QStringLiteral("/Update.app"));
    EXPECT_EQ(test::bundleVersion(work + QStringLiteral("/Update.app")), QStringLiteral("2.0"));
    EXPECT_EQ(test::readFile(work + QStringLiteral("/release.dmg")), kImage);
    EXPECT_EQ(stages(),
              (QStringList{"Downloading", "Preparing update", "Verifying publisher and version"}));
    // Stops here on an empty list, since first() below needs an entry.
    ASSERT_FALSE(reports.isEmpty());
    EXPECT_EQ(reports.first().second, std::optional<double>(0.0));

    const QString mount = tools.volumes() + QStringLiteral("/Kelvo");
    // The whole list is compared, so an extra, missing or reordered call fails the test. The
    // detach has to follow the copy, and without a checksum there is no codesign or spctl call on
    // the container.
    const QList<QStringList> expected{{"hdiutil", "attach", "-plist", "-readonly", "-nobrowse",
                                       "-noautoopen", work + "/release.dmg"},
                                      {"ditto", mount + "/Demo.app", work + "/Update.app"},
                                      {"hdiutil", "detach", mount}};
    EXPECT_EQ(tools.runs(), expected);
    expectCleanEnd(*this, before);
}

TEST_F(Prepare, StagesTheAppOfAZipAndAnyOtherExtension)
{
    server.route(QStringLiteral("/download"), LocalHttpServer::Response::json(demoZip()));
    for (const char *path : {"/Demo.zip", "/download"}) {
        // Starts the second address with an empty working folder, so its checks cannot pass on
        // files left by the first.
        QDir(work).removeRecursively();
        QDir().mkpath(work);
        const auto result = run(server.url(QString::fromLatin1(path)));
        ASSERT_EQ(result.index(), 0u) << path << ": " << std::get<1>(result).toStdString();
        EXPECT_EQ(test::bundleVersion(work + QStringLiteral("/Update.app")), QStringLiteral("2.0"));
        EXPECT_TRUE(
            QFileInfo(work + QStringLiteral("/Update.app/Contents/MacOS/Demo")).isExecutable());
        // The saved name is the same for both addresses: a path without an extension, such as
        // /download, is handled as a zip. The entries are unpacked into "contents" before the app
        // is staged.
        EXPECT_TRUE(QFileInfo::exists(work + QStringLiteral("/release.zip")));
        EXPECT_TRUE(QFileInfo(work + QStringLiteral("/contents")).isDir());
    }
    EXPECT_TRUE(tools.runs().isEmpty()) << "a zip needs no tool here";
}

// A checksum adds a stage between download and preparation. In it the downloaded container itself
// is checked by codesign and then spctl, before anything is attached.
TEST_F(Prepare, TheChecksumRunsTheContainerChecksFirst)
{
    checksum = sha256(kImage).toUpper();
    const auto result = run(server.url("/Demo.dmg"));
    ASSERT_EQ(result.index(), 0u) << std::get<1>(result).toStdString();
    EXPECT_EQ(stages(), (QStringList{"Downloading", "Checking download", "Preparing update",
                                     "Verifying publisher and version"}));
    const QString container = work + QStringLiteral("/release.dmg");
    const QList<QStringList> runs = tools.runs();
    // Protects the two index accesses below. More runs follow them, for the attach, copy and
    // detach, and are left to the disk image test.
    ASSERT_GE(runs.size(), 2);
    EXPECT_EQ(runs[0], (QStringList{"codesign", "--verify", "--strict",
                                    "-R=anchor apple generic and certificate leaf[subject.OU] = "
                                    "ABCDE12345 and certificate "
                                    "leaf[field.1.2.840.113635.100.6.1.13] exists",
                                    container}));
    EXPECT_EQ(runs[1], (QStringList{"spctl", "--assess", "--type", "open", "--context",
                                    "context:primary-signature", container}));
}

// One row of the failure table. The fields are filled by position, so a row that sets `toolsRun`
// must also spell out `part` and `detached`.
struct FailureCase
{
    const char *name;
    // Changes the fixture as the case needs and returns the address to prepare. It runs before the
    // file tree is recorded, so files it creates do not count as written by prepare.
    std::function<QUrl(Prepare &)> arrange;
    // The failure's text, or a part of it when `part` is set.
    QString failure;
    bool part = false;
    // Mount points that must have been detached: in the test's /Volumes, or, starting with
    // "/", in the test's folder.
    QStringList detached = {};
    // False demands that no tool was started at all. True, the default, checks nothing about the
    // runs.
    bool toolsRun = true;
};

class PrepareFails : public Prepare, public ::testing::WithParamInterface<FailureCase>
{
};

// Arranges the case, records the file tree, runs prepare and compares the failure text. It then
// checks that exactly the listed mount points were detached, in that order.
TEST_P(PrepareFails, EndsWithItsFailureAndLeavesNothingAttached)
{
    const FailureCase &c = GetParam();
    const QUrl url = c.arrange(*this);
    const QStringList before = test::fileTree(root);
    const auto result = run(url);
    ASSERT_EQ(result.index(), 1u) << "prepare should fail";
    if (c.part) {
        EXPECT_TRUE(std::get<1>(result).contains(c.failure)) << std::get<1>(result).toStdString();
    } else {
        EXPECT_EQ(std::get<1>(result), c.failure);
    }
    ASSERT_FALSE(reports.isEmpty());
    // Holds for each case, even for an address that is refused without a request: the first report
    // comes before the address is judged.
    EXPECT_EQ(reports.first(), (QPair<QString, std::optional<double>>{"Downloading", 0.0}));
    QStringList expected;
    for (const QString &point : c.detached) {
        // "Kelvo" becomes a folder in the tools' volumes folder, while "/Elsewhere/Kelvo" is
        // appended to the test's root.
        expected << (point.startsWith('/') ? root + point : tools.volumes() + '/' + point);
    }
    EXPECT_EQ(tools.detached(), expected);
    if (!c.toolsRun) {
        EXPECT_TRUE(tools.runs().isEmpty());
    }
    expectCleanEnd(*this, before);
    EXPECT_EQ(plain.requestCount(), 0) << "nothing is fetched over http";
}

// Shared by the missing file, the refused redirects and the plain http address; the text does not
// tell them apart.
const char *const kUnavailable = "Download unavailable. Try again later.";

// Builds attach output with one dictionary per mount point; an empty list gives an empty array.
// The points are inserted without XML escaping, so they must not contain characters such as & or
// <.
QByteArray entities(const QStringList &mountPoints)
{
    QByteArray xml = "<plist version=\"1.0\"><dict><key>system-entities</key><array>";
    for (const QString &point : mountPoints) {
        xml += "<dict><key>mount-point</key><string>" + point.toUtf8() + "</string></dict>";
    }
    return xml + "</array></dict></plist>";
}

QUrl zipServed(Prepare &p, const QByteArray &zip)
{
    p.server.route(QStringLiteral("/bad.zip"), LocalHttpServer::Response::json(zip));
    return p.server.url("/bad.zip");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PrepareFails,
    ::testing::Values(
        FailureCase{"capital DMG is a zip",
                    [](Prepare &p) {
                        // The .dmg extension is matched by case. "/Demo.DMG" is therefore taken
                        // for a zip, and unpacking these bytes fails without any tool being run.
                        p.server.route("/Demo.DMG", LocalHttpServer::Response::json(kImage));
                        return p.server.url("/Demo.DMG");
                    },
                    "Cannot extract",
                    true,
                    {},
                    false},
        FailureCase{"not found",
                    [](Prepare &p) { return p.server.url("/missing.dmg"); },
                    kUnavailable,
                    false,
                    {},
                    false},
        FailureCase{"refused at once",
                    [](Prepare &) {
                        // The temporary server is destroyed at the end of the inner block. That
                        // leaves a port number on which nothing is listening any more, so the
                        // connection is refused.
                        quint16 port;
                        {
                            LocalHttpServer gone;
                            port = gone.port();
                        }
                        return QUrl(QStringLiteral("https://127.0.0.1:%1/Demo.dmg").arg(port));
                    },
                    "refused",
                    true,
                    {},
                    false},
        FailureCase{"redirect with a checksum",
                    [](Prepare &p) {
                        // With a checksum even a redirect to https is refused, although the same
                        // redirect is followed without one.
                        p.checksum = sha256(kImage);
                        p.redirect("/moved.dmg", p.server.url("/Demo.dmg"));
                        return p.server.url("/moved.dmg");
                    },
                    kUnavailable,
                    false,
                    {},
                    false},
        FailureCase{"redirect to http without a checksum",
                    [](Prepare &p) {
                        // The target really is served, so the failure comes from refusing the
                        // redirect and not from a missing file. The request count of `plain`
                        // confirms that it was not contacted.
                        p.plain.route("/Demo.dmg", LocalHttpServer::Response::json(kImage));
                        p.redirect("/moved.dmg", p.plain.url("/Demo.dmg"));
                        return p.server.url("/moved.dmg");
                    },
                    kUnavailable,
                    false,
                    {},
                    false},
        FailureCase{"redirect to http with a checksum",
                    [](Prepare &p) {
                        p.checksum = sha256(kImage);
                        p.redirect("/moved.dmg", p.plain.url("/Demo.dmg"));
                        return p.server.url("/moved.dmg");
                    },
                    kUnavailable,
                    false,
                    {},
                    false},
        FailureCase{"plain http address",
                    [](Prepare &p) {
                        p.plain.route("/Demo.zip", LocalHttpServer::Response::json(demoZip()));
                        return p.plain.url("/Demo.zip");
                    },
                    kUnavailable,
                    false,
                    {},
                    false},
        FailureCase{"checksum mismatch",
                    [](Prepare &p) {
                        // A well-formed hash of other bytes. The mismatch must stop the run before
                        // codesign sees the file.
                        p.checksum = sha256("something else");
                        return p.server.url("/Demo.dmg");
                    },
                    "Download checksum mismatch. Check for updates again.",
                    false,
                    {},
                    false},
        FailureCase{"team identifier not ten capitals and digits",
                    [](Prepare &p) {
                        // The checksum is needed to reach the publisher check. The lower-case
                        // identifier set next is then refused before any tool starts.
                        p.checksum = sha256(kImage);
                        Installer::setTeamIdentifierForTesting(QStringLiteral("abcde12345"));
                        return p.server.url("/Demo.dmg");
                    },
                    "Cannot confirm original publisher.",
                    false,
                    {},
                    false},
        FailureCase{"container signature refused",
                    [](Prepare &p) {
                        // The signature check comes before the attach, so there is nothing to
                        // detach when it fails. The same holds for the assessment case that
                        // follows.
                        p.checksum = sha256(kImage);
                        p.tools.setExitCode(Step::VerifySignature, 3);
                        return p.server.url("/Demo.dmg");
                    },
                    "sealed resource", true},
        FailureCase{"container assessment refused",
                    [](Prepare &p) {
                        p.checksum = sha256(kImage);
                        p.tools.setExitCode(Step::AssessOpen, 3);
                        return p.server.url("/Demo.dmg");
                    },
                    "rejected", true},
        FailureCase{"attach refused",
                    [](Prepare &p) {
                        p.tools.setExitCode(Step::Attach, 1);
                        return p.server.url("/Demo.dmg");
                    },
                    "image not recognized", true},
        FailureCase{"two mount points",
                    [](Prepare &p) {
                        // Two volumes are one too many, yet both must be detached, in the order in
                        // which the output lists them.
                        p.tools.setAttachOutput(entities({"@VOLUMES@/Kelvo", "@VOLUMES@/Second"}));
                        return p.server.url("/Demo.dmg");
                    },
                    "Unexpected installer volume layout.",
                    false,
                    {"Kelvo", "Second"}},
        FailureCase{"a mount point outside the volumes folder",
                    [](Prepare &p) {
                        // The parent folder is made here, before the file tree is recorded, so it
                        // is not mistaken for something prepare wrote.
                        QDir().mkpath(p.root + "/Elsewhere");
                        p.tools.setAttachOutput(entities({p.root + "/Elsewhere/Kelvo"}));
                        return p.server.url("/Demo.dmg");
                    },
                    "Unexpected installer volume layout.",
                    false,
                    {"/Elsewhere/Kelvo"}},
        FailureCase{"no mount point",
                    [](Prepare &p) {
                        // The list of entities exists but is empty, so this counts as a wrong
                        // layout and not as unreadable output.
                        p.tools.setAttachOutput(entities({}));
                        return p.server.url("/Demo.dmg");
                    },
                    "Unexpected installer volume layout.",
                    false,
                    {}},
        FailureCase{"no system entities",
                    [](Prepare &p) {
                        // The key is "entities" instead of "system-entities", so the volume cannot
                        // be identified. It must be detached all the same, which means the cleanup
                        // cannot rely on the key that the normal path reads.
                        p.tools.setAttachOutput(
                            "<plist version=\"1.0\"><dict><key>entities</key><array><dict><key>"
                            "mount-point</key><string>@VOLUMES@/Kelvo</string></dict></array>"
                            "</dict></plist>");
                        return p.server.url("/Demo.dmg");
                    },
                    "Cannot identify mounted installer.",
                    false,
                    {"Kelvo"}},
        FailureCase{"system entities not dictionaries",
                    [](Prepare &p) {
                        // One entry that is not a dictionary spoils the whole list, even with a
                        // valid one beside it. The valid entry's volume is still detached, and
                        // only once.
                        p.tools.setAttachOutput(
                            "<plist version=\"1.0\"><dict><key>system-entities</key><array>"
                            "<string>@VOLUMES@/Kelvo</string><dict><key>mount-point</key>"
                            "<string>@VOLUMES@/Kelvo</string></dict></array></dict></plist>");
                        return p.server.url("/Demo.dmg");
                    },
                    "Cannot identify mounted installer.",
                    false,
                    {"Kelvo"}},
        FailureCase{"attach output not a property list",
                    [](Prepare &p) {
                        // Text that cannot be parsed yields no mount point, so no detach is
                        // expected even though a path appears in it.
                        p.tools.setAttachOutput("/dev/disk4 Apple_HFS @VOLUMES@/Kelvo");
                        return p.server.url("/Demo.dmg");
                    },
                    "The data couldn’t be read because it isn’t in the correct format.",
                    false,
                    {}},
        FailureCase{"no app bundle",
                    [](Prepare &p) {
                        // Leaves only the Applications link in the image, hence a count of 0. The
                        // image was attached by then and has to be detached.
                        QDir(p.image + "/Demo.app").removeRecursively();
                        return p.server.url("/Demo.dmg");
                    },
                    "Unexpected installer layout (0 app bundles).",
                    false,
                    {"Kelvo"}},
        FailureCase{"two app bundles",
                    [](Prepare &p) {
                        test::makeAppBundle(p.image + "/Other.app",
                                            test::bundleInfo("com.example.other", "1"));
                        return p.server.url("/Demo.dmg");
                    },
                    "Unexpected installer layout (2 app bundles).",
                    false,
                    {"Kelvo"}},
        FailureCase{"a linked app bundle",
                    [](Prepare &p) {
                        // The link is counted by its name, so the message says 1, but a link is
                        // not accepted as the app even when it leads to a real bundle.
                        QDir(p.image).rename("Demo.app", "Real");
                        QFile::link("Real", p.image + "/Demo.app");
                        return p.server.url("/Demo.dmg");
                    },
                    "Unexpected installer layout (1 app bundles).",
                    false,
                    {"Kelvo"}},
        FailureCase{"copy refused",
                    [](Prepare &p) {
                        // The copy fails while the image is attached, so the detach has to happen
                        // on the failure path.
                        p.tools.setExitCode(Step::Copy, 1);
                        return p.server.url("/Demo.dmg");
                    },
                    "Permission denied",
                    true,
                    {"Kelvo"}},
        FailureCase{
            "a zip with dot dot",
            [](Prepare &p) { return zipServed(p, ZipBuilder().file("../escaped", "x").bytes()); },
            "Cannot extract",
            true,
            {},
            false},
        FailureCase{"a zip with an absolute name",
                    [](Prepare &p) {
                        // The absolute name points into the test's root, so a file written there
                        // would show up as "escaped" in the closing check.
                        return zipServed(p, ZipBuilder().file(p.root + "/escaped", "x").bytes());
                    },
                    "Cannot extract",
                    true,
                    {},
                    false},
        FailureCase{
            "a zip with a link then a file through it",
            [](Prepare &p) {
                // The order of the entries matters: the link to the root comes first, so following
                // it would put the second entry at "escaped" in the root, outside the working
                // folder.
                return zipServed(
                    p,
                    ZipBuilder().symlink("Demo.app", p.root).file("Demo.app/escaped", "x").bytes());
            },
            "Cannot extract",
            true,
            {},
            false},
        FailureCase{"a zip with a device",
                    [](Prepare &p) {
                        // The octal mode 020644 marks a character device with permissions 0644, so
                        // the entry is neither a file, a folder nor a link.
                        return zipServed(p, ZipBuilder().raw("Demo.app/tty", 020644).bytes());
                    },
                    "Cannot extract",
                    true,
                    {},
                    false},
        FailureCase{"a zip with the app in a subfolder",
                    [](Prepare &p) {
                        // Apps are looked for only at the top level of the unpacked zip. The
                        // plist's content is irrelevant, since the layout check already fails with
                        // 0 bundles.
                        return zipServed(
                            p,
                            ZipBuilder().file("Folder/Demo.app/Contents/Info.plist", "x").bytes());
                    },
                    "Unexpected installer layout (0 app bundles).",
                    false,
                    {},
                    false}),
    test::CaseName());

// The counterpart of the refused redirects: without a checksum, a redirect that stays on https
// leads to the target, which is fetched exactly once.
TEST_F(Prepare, RedirectsToHttpsAreFollowedWithoutAChecksum)
{
    redirect(QStringLiteral("/moved.dmg"), server.url("/Demo.dmg"));
    const auto result = run(server.url("/moved.dmg"));
    ASSERT_EQ(result.index(), 0u) << std::get<1>(result).toStdString();
    EXPECT_EQ(server.requestCount(QStringLiteral("/Demo.dmg")), 1);
}

// The detach comes last, so its failure makes prepare fail although Update.app is already
// complete. The staged copy is left in the working folder, and the cleanup must not try the same
// volume a second time.
TEST_F(Prepare, AFailedFinalDetachFailsWithTheCopyInPlace)
{
    tools.setExitCode(Step::Detach, 1);
    const auto result = run(server.url("/Demo.dmg"));
    ASSERT_EQ(result.index(), 1u);
    EXPECT_TRUE(std::get<1>(result).contains(QLatin1String("Resource busy")))
        << std::get<1>(result).toStdString();
    EXPECT_EQ(test::bundleVersion(work + QStringLiteral("/Update.app")), QStringLiteral("2.0"));
    EXPECT_EQ(tools.detached(), QStringList{tools.volumes() + QStringLiteral("/Kelvo")})
        << "detached once, not again";
}

TEST_F(Prepare, ReportsDownloadProgressWhileTheBodyComes)
{
    LocalHttpServer::Response slow = LocalHttpServer::Response::json(demoZip());
    // With a report every 100 ms, a delay of 450 ms leaves time for about four reports after the
    // initial 0. Asking for at least three in total leaves some margin for timing.
    slow.delayMs = 450;
    server.route(QStringLiteral("/slow.zip"), slow);
    const auto result = run(server.url("/slow.zip"));
    ASSERT_EQ(result.index(), 0u) << std::get<1>(result).toStdString();
    QMutexLocker lock(&mutex);
    int downloading = 0;
    for (const auto &[stage, fraction] : reports) {
        // Adds 1 for each matching entry. The raw list is needed here because stages() would merge
        // the repeats being counted.
        downloading += stage == QLatin1String("Downloading");
    }
    EXPECT_GE(downloading, 3) << "0 first, then one report every 100 ms";
    EXPECT_EQ(reports.first().second, std::optional<double>(0.0));
}

} // namespace
} // namespace kelvo
