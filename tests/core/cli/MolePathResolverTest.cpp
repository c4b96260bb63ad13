/*
 * Checks how an engine path is chosen: the candidates are probed in order, the first usable one
 * wins, and "which" is asked only when none fits. Every test works in its own temporary folder,
 * with a script in place of the system's "which" that also writes down how it was called. That
 * note file tells whether the fallback was used at all. Two parameterised suites cover the kinds
 * of things found at a candidate's place and the kinds of answers "which" can give.
 */
#include "core/cli/MolePathResolver.h"
#include "platform/SystemTools.h"

#include "support/AsyncWait.h"
#include "support/MoSim.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace kelvo;
using kelvo::test::makeTempDir;
using kelvo::test::readFile;
using kelvo::test::testHome;
using kelvo::test::writeFile;
using kelvo::test::writeScript;

namespace {

const QString kWhich = QStringLiteral("/usr/bin/which");

class MolePathResolverTest : public ::testing::Test
{
protected:
    // GoogleTest builds a new fixture for each test, so each one gets its own folder. It is set
    // before SetUp runs, which already writes the fake "which" into it.
    QString dir = makeTempDir(QStringLiteral("lookup"));

    // By default the fallback finds nothing, so a tool installed on this machine cannot decide a
    // test.
    void SetUp() override { fakeWhich(QStringLiteral("exit 1\n")); }
    void TearDown() override { SystemTools::table().clearOverrides(); }

    // Writes an executable script and returns its full path. It need not act like an engine,
    // because these tests check only which path is chosen.
    QString engine(const QString &relative)
    {
        return writeScript(dir + QLatin1Char('/') + relative, QStringLiteral("exit 0\n"));
    }
    // A stand-in "which" that notes its arguments, then runs the body.
    void fakeWhich(const QString &body)
    {
        // arg() applies to the first line only, before the body is added, so percent signs in the
        // body stay as they are. The note is written before the body runs and is there even when
        // the body exits with an error.
        const QString path =
            writeScript(dir + QStringLiteral("/which"),
                        QStringLiteral("printf '%s' \"$*\" > \"%1/which.args\"\n").arg(dir) + body);
        SystemTools::table().setOverride(kWhich, path);
    }
};

TEST_F(MolePathResolverTest, CandidatesAreTheFixedPlacesInOrder)
{
    // The order matters, as the first usable place wins; the third entry follows the home folder
    // the tests use.
    EXPECT_EQ(MolePathResolver::candidates(),
              QStringList(
                  {QStringLiteral("/opt/homebrew/bin/mo"), QStringLiteral("/usr/local/bin/mo"),
                   testHome() + QStringLiteral("/.local/bin/mo"), QStringLiteral("/usr/bin/mo")}));
}

TEST_F(MolePathResolverTest, FirstExecutableCandidateWins)
{
    const QString first = engine(QStringLiteral("a/mo"));
    const QString second = engine(QStringLiteral("b/mo"));
    // The missing first path is skipped. Swapping the two engines swaps the answer, so it is the
    // position in the list that decides.
    EXPECT_EQ(MolePathResolver::resolve({dir + QStringLiteral("/none/mo"), first, second}), first);
    EXPECT_EQ(MolePathResolver::resolve({second, first}), second);
    EXPECT_FALSE(QFile::exists(dir + QStringLiteral("/which.args"))) << "no fallback needed";
}

// One thing to put at a candidate's place, and whether the lookup should take it.
struct CandidateCase
{
    const char *name;
    // Makes something at dir/c/mo (or returns another path to probe); returns what to probe.
    QString (*make)(const QString &dir);
    bool accepted;
};
// GoogleTest finds this by argument lookup and prints the case's name; without it, failures would
// show the raw bytes of the struct.
void PrintTo(const CandidateCase &c, std::ostream *os)
{
    *os << c.name;
}

// Folders usually carry the execute permission too, so testing that permission alone would accept
// this one.
QString makeFolder(const QString &dir)
{
    QDir().mkpath(dir + QStringLiteral("/c/mo"));
    return dir + QStringLiteral("/c/mo");
}
QString makePlainFile(const QString &dir)
{
    writeFile(dir + QStringLiteral("/c/mo"), "#!/bin/sh\n");
    return dir + QStringLiteral("/c/mo");
}
// The answer must be the link's own path and not the versioned file behind it.
QString makeLinkToEngine(const QString &dir)
{
    const QString target =
        writeScript(dir + QStringLiteral("/real/mo-1.0"), QStringLiteral("exit 0\n"));
    QDir().mkpath(dir + QStringLiteral("/c"));
    QFile::link(target, dir + QStringLiteral("/c/mo"));
    return dir + QStringLiteral("/c/mo");
}
// The link itself exists but leads nowhere, so the lookup has to judge the target.
QString makeDanglingLink(const QString &dir)
{
    QDir().mkpath(dir + QStringLiteral("/c"));
    QFile::link(dir + QStringLiteral("/gone"), dir + QStringLiteral("/c/mo"));
    return dir + QStringLiteral("/c/mo");
}
QString makeLinkToFolder(const QString &dir)
{
    QDir().mkpath(dir + QStringLiteral("/folder"));
    QDir().mkpath(dir + QStringLiteral("/c"));
    QFile::link(dir + QStringLiteral("/folder"), dir + QStringLiteral("/c/mo"));
    return dir + QStringLiteral("/c/mo");
}
QString makeRelative(const QString &dir)
{
    writeScript(dir + QStringLiteral("/c/mo"), QStringLiteral("exit 0\n"));
    // From this folder "c/mo" does lead to an executable script, so it is refused for being
    // relative and not for being missing.
    QDir::setCurrent(dir);
    return QStringLiteral("c/mo");
}
QString makeUnnormalised(const QString &dir)
{
    writeScript(dir + QStringLiteral("/c/mo"), QStringLiteral("exit 0\n"));
    // Leads to the same file as c/mo; the expected answer keeps the dots and the double slash.
    return dir + QStringLiteral("/c/../c//mo");
}

// Adds the parameter to the existing fixture. WithParamInterface is used because TestWithParam
// would bring in a second Test base.
class MolePathResolverCandidateTest : public MolePathResolverTest,
                                      public ::testing::WithParamInterface<CandidateCase>
{
};

TEST_P(MolePathResolverCandidateTest, ProbesEachPlace)
{
    const QString probed = GetParam().make(dir);
    // A usable engine behind the probed place: when the first is refused, the lookup has to move
    // on to this one and neither stop nor fail.
    const QString fallback = engine(QStringLiteral("later/mo"));
    EXPECT_EQ(MolePathResolver::resolve({probed, fallback}),
              GetParam().accepted ? probed : fallback);
}

INSTANTIATE_TEST_SUITE_P(Table, MolePathResolverCandidateTest,
                         ::testing::Values(CandidateCase{"Folder", makeFolder, false},
                                           CandidateCase{"NotExecutable", makePlainFile, false},
                                           CandidateCase{"LinkToEngine", makeLinkToEngine, true},
                                           CandidateCase{"DanglingLink", makeDanglingLink, false},
                                           CandidateCase{"LinkToFolder", makeLinkToFolder, false},
                                           CandidateCase{"Relative", makeRelative, false},
                                           CandidateCase{"KeptAsWritten", makeUnnormalised, true}),
                         [](const auto &info) { return std::string(info.param.name); });

// One answer of the fake "which", and whether the lookup should trust it.
struct WhichCase
{
    const char *name;
    const char *body; // %1 is an executable engine, %2 a plain file
    bool found;
};
void PrintTo(const WhichCase &c, std::ostream *os)
{
    *os << c.name;
}

class MolePathResolverWhichTest : public MolePathResolverTest,
                                  public ::testing::WithParamInterface<WhichCase>
{
};

TEST_P(MolePathResolverWhichTest, FallsBackOnWhich)
{
    const QString found = engine(QStringLiteral("path/mo"));
    const QString plain = dir + QStringLiteral("/path/plain-mo");
    writeFile(plain, "#!/bin/sh\n");
    // Replaces the script from SetUp. The placeholders are filled in here because the engine's
    // path is known only once the temporary folder exists.
    fakeWhich(QString::fromUtf8(GetParam().body)
                  .replace(QStringLiteral("%1"), found)
                  .replace(QStringLiteral("%2"), plain));

    // The only candidate is missing, which forces the fallback.
    const auto result = MolePathResolver::resolve({dir + QStringLiteral("/none/mo")});
    if (GetParam().found) {
        EXPECT_EQ(result, found);
    } else {
        EXPECT_EQ(result, std::nullopt);
    }
    // The tool must be asked for exactly "mo", with no options. This is checked for the refused
    // answers too, so a case cannot pass because "which" was never called.
    EXPECT_EQ(readFile(dir + QStringLiteral("/which.args")), QByteArray("mo"));
}

// Blanks and line breaks around the path are trimmed. A correct path is still refused if the tool
// exits with 1 or writes anything to standard error, and the path it names must be absolute and
// executable.
INSTANTIATE_TEST_SUITE_P(Table, MolePathResolverWhichTest,
                         ::testing::Values(WhichCase{"PathAndLineFeed", "echo '%1'\n", true},
                                           WhichCase{"Blanks", "printf '  %1 \\n\\n'\n", true},
                                           WhichCase{"NotExecutable", "echo '%2'\n", false},
                                           WhichCase{"NonZeroExit", "echo '%1'; exit 1\n", false},
                                           WhichCase{"MessageOnStandardError",
                                                     "echo '%1'; echo 'which: odd' >&2\n", false},
                                           WhichCase{"RelativePath", "echo mo\n", false},
                                           WhichCase{"NoOutput", "exit 0\n", false}),
                         [](const auto &info) { return std::string(info.param.name); });

// A "which" that cannot be started gives the same empty answer as one that finds nothing, with no
// error thrown.
TEST_F(MolePathResolverTest, MissingWhichMeansNotFound)
{
    SystemTools::table().setOverride(kWhich, dir + QStringLiteral("/no-which"));
    EXPECT_EQ(MolePathResolver::resolve({dir + QStringLiteral("/none/mo")}), std::nullopt);
}

// Nothing is remembered between calls: the same path is missing, then found, then missing again as
// the file comes and goes.
TEST_F(MolePathResolverTest, EveryCallProbesAgain)
{
    const QString path = dir + QStringLiteral("/bin/mo");
    EXPECT_EQ(MolePathResolver::resolve({path}), std::nullopt);
    engine(QStringLiteral("bin/mo"));
    EXPECT_EQ(MolePathResolver::resolve({path}), path);
    QFile::remove(path);
    EXPECT_EQ(MolePathResolver::resolve({path}), std::nullopt);
}

TEST_F(MolePathResolverTest, ResolveAsyncFindsTheStandInInTheHomeFolder)
{
    for (const QString &earlier :
         {QStringLiteral("/opt/homebrew/bin/mo"), QStringLiteral("/usr/local/bin/mo")}) {
        if (QFileInfo(earlier).isExecutable()) {
            GTEST_SKIP() << "an engine is installed at " << earlier.toStdString();
        }
    }
    const auto missing = MolePathResolver::resolveAsync();
    ASSERT_TRUE(kelvo::test::waitForFuture(missing));
    // This place comes after the home folder. A real engine there would only spoil the check that
    // nothing is found, so just that check is left out.
    if (!QFileInfo(QStringLiteral("/usr/bin/mo")).isExecutable()) {
        EXPECT_EQ(missing.result(), std::nullopt);
    }

    const auto sim = kelvo::test::MoSim::install();
    // The second lookup starts after the install and has to see the new file.
    const auto future = MolePathResolver::resolveAsync();
    ASSERT_TRUE(kelvo::test::waitForFuture(future));
    EXPECT_EQ(future.result(), sim.path);
}

} // namespace
