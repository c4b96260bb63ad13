/*
 * Runs the simulated "clean" command on files in the test home and checks both its output and what
 * stays on disk. A test fills the home, installs the simulator, may set a scenario, and does a dry
 * run; CleanParsers then reads the printed text or the list file, or a real run follows with an
 * answer on stdin. The order matters, since a real run removes what the dry run before it listed.
 */
#include "core/models/CleanParsers.h"

#include "support/MoSim.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <algorithm>

namespace kelvo {
namespace {

using test::MoSim;

// Only the size counts for these tests, so the contents are a run of "x". The path is relative to
// the test home, and parent folders are created.
void fill(const QString &path, qsizetype bytes)
{
    test::writeFile(test::testHome() + QLatin1Char('/') + path, QByteArray(bytes, 'x'));
}

QString home(const QString &relative)
{
    return test::testHome() + QLatin1Char('/') + relative;
}

// The sample layout: folders the friendly-name table does not know, so both texts
// name them alike.
void fillSampleHome()
{
    fill("Library/Caches/com.example.editor/Cache.db", 2400000);
    // Two files at different depths in one cache folder: they must come out as a single row of
    // 1000000 + 500000 = 1500000 bytes.
    fill("Library/Caches/org.sample.player/a/blob", 1000000);
    fill("Library/Caches/org.sample.player/b", 500000);
    fill("Library/Logs/SampleApp/app.log", 640000);
    fill("Library/Application Support/Notes/Cache/data", 900000);
    fill("Library/Application Support/Notes/Models/model.bin", 3000000); // not a cache
    // An empty folder must neither appear as a row nor be removed by a real run.
    QDir().mkpath(home("Library/Caches/empty.folder"));
    fill("Documents/Report.pdf", 300000);
}

// The part of a plan item that the text and the list file must agree on. Paths are left out and
// compared through planPaths() instead.
struct RowShape
{
    QString section;
    QString title;
    qint64 bytes;
    QString sizeText;
    bool measured;

    // Equality covers all five fields, while the order below looks only at section and title. A
    // wrong size therefore shows up as a difference in a row, not as a changed order.
    friend bool operator==(const RowShape &, const RowShape &) = default;
    friend bool operator<(const RowShape &a, const RowShape &b)
    {
        return std::tie(a.section, a.title) < std::tie(b.section, b.title);
    }
};

// Sorts the rows so that a comparison does not depend on the order in which a parser returned
// them.
QList<RowShape> shape(const CleanPlan &plan)
{
    QList<RowShape> rows;
    for (const CleanPlanItem &item : plan.items) {
        rows.append({item.section, item.title, item.bytes, item.sizeText, item.measured});
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Joins the paths of all items into one sorted list, as an item can hold several.
QStringList planPaths(const CleanPlan &plan)
{
    QStringList paths;
    for (const CleanPlanItem &item : plan.items) {
        paths += item.paths;
    }
    paths.sort();
    return paths;
}

TEST(CleanCommandTest, DryRunTextAndCleanListParseIntoTheSamePlan)
{
    fillSampleHome();
    const MoSim sim = MoSim::install();
    sim.setScenario(QJsonObject{{"clean", QJsonObject{{"writeCleanList", true}, {"color", true}}}});

    const MoSim::Run run = sim.run({"clean", "--dry-run"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    // 0x1B is the escape character that starts a colour code. This makes sure the text parsed next
    // really is coloured, so the parser has to cope with the codes.
    EXPECT_TRUE(run.out.contains(QChar(0x1B)));
    const CleanPlan fromText = CleanParsers::parseDryRun(run.out);

    const QString list = QString::fromUtf8(test::readFile(home(".config/mole/clean-list.txt")));
    const std::optional<CleanPlan> fromList = CleanParsers::manifest(list, run.out);
    // Stops the test here when there is no plan, because the checks below dereference it.
    ASSERT_TRUE(fromList);

    // Listed by section and then title, the order shape() sorts into. The Models folder, the empty
    // folder and the document are absent on purpose.
    const QList<RowShape> expected{
        {"App caches and logs", "Notes · Cache", 900000, "900 KB", true},
        {"User caches", "com.example.editor · Cache", 2400000, "2.4 MB", true},
        {"User caches", "org.sample.player · Cache", 1500000, "1.5 MB", true},
        {"User logs", "SampleApp · Logs", 640000, "640 KB", true},
    };
    EXPECT_EQ(shape(fromText), expected);
    EXPECT_EQ(shape(*fromList), expected);
    // 900000 + 2400000 + 1500000 + 640000 = 5440000.
    EXPECT_EQ(fromText.totalBytes, 5440000);
    EXPECT_EQ(fromList->totalBytes, fromText.totalBytes);
    // The plan made from the list file keeps the dry run's text unchanged, colour codes included.
    EXPECT_EQ(fromList->raw, run.out);
    // The list names whole folders, not the files in them: the player's two files give one path.
    EXPECT_EQ(planPaths(*fromList), (QStringList{home("Library/Application Support/Notes/Cache"),
                                                 home("Library/Caches/com.example.editor"),
                                                 home("Library/Caches/org.sample.player"),
                                                 home("Library/Logs/SampleApp")}));
    EXPECT_TRUE(fromList->allowsFullSweep(false));
}

TEST(CleanCommandTest, RealRunRemovesExactlyWhatTheDryRunListed)
{
    fillSampleHome();
    const MoSim sim = MoSim::install();
    // The real run works from the list this dry run leaves behind, so this has to come before any
    // new files are added.
    ASSERT_EQ(sim.run({"clean", "--dry-run"}).exitCode, 0);
    // Arrives after the review: the real run must leave it.
    fill("Library/Caches/late.arrival/blob", 1000);

    const MoSim::Run run = sim.run({"clean"}, "y\n");
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    // The four rows add up to 5440000 bytes, shown as 5.4MB with decimal units.
    EXPECT_TRUE(run.out.contains("Space freed: 5.4MB | Items cleaned: 4")) << run.out.toStdString();
    for (const char *gone :
         {"Library/Caches/com.example.editor", "Library/Caches/org.sample.player",
          "Library/Logs/SampleApp", "Library/Application Support/Notes/Cache"}) {
        EXPECT_FALSE(QFileInfo::exists(home(gone))) << gone;
    }
    for (const char *kept :
         {"Library/Caches/late.arrival/blob", "Library/Caches/empty.folder",
          "Library/Application Support/Notes/Models/model.bin", "Documents/Report.pdf"}) {
        EXPECT_TRUE(QFileInfo::exists(home(kept))) << kept;
    }
    // The simulator records what it was given on stdin, so the test can prove the consent arrived.
    EXPECT_EQ(sim.lastRun().value("stdin").toString(), "y\n");

    // The reviewed plan is used up; a second run removes nothing more.
    const MoSim::Run again = sim.run({"clean"}, "y\n");
    // Having nothing left to remove counts as success, not as an error.
    EXPECT_EQ(again.exitCode, 0);
    EXPECT_TRUE(QFileInfo::exists(home("Library/Caches/late.arrival/blob")));
}

TEST(CleanCommandTest, RefusesWithoutConsentOrOutsideTheSandbox)
{
    fillSampleHome();
    const MoSim sim = MoSim::install();
    ASSERT_EQ(sim.run({"clean", "--dry-run"}).exitCode, 0);
    // No input, a plain no, and a yes that comes only after a blank line. The last one shows that
    // the first line decides.
    for (const QByteArray &input : {QByteArray(), QByteArray("n\n"), QByteArray("\ny\n")}) {
        const MoSim::Run run = sim.run({"clean"}, input);
        EXPECT_NE(run.exitCode, 0) << input.constData();
        EXPECT_FALSE(run.err.isEmpty());
    }
    // With the marker file gone, even a proper yes must be refused, and the message has to name
    // the sandbox.
    QFile::remove(home(".mo-sim/sandbox"));
    const MoSim::Run run = sim.run({"clean"}, "y\n");
    EXPECT_NE(run.exitCode, 0);
    EXPECT_TRUE(run.err.contains("sandbox"));
    // Checked once at the end, so it covers the three refused answers as well as the run without
    // the marker.
    EXPECT_TRUE(QFileInfo::exists(home("Library/Caches/com.example.editor/Cache.db")));
    EXPECT_TRUE(QFileInfo::exists(home("Library/Logs/SampleApp/app.log")));
}

TEST(CleanCommandTest, ScenarioTextAndCleanListOnlyWhenAsked)
{
    fillSampleHome();
    const MoSim sim = MoSim::install();
    // Names an item that the sample home does not contain, so an exact match shows the scenario's
    // text replaced the real listing.
    const QString text = QStringLiteral("➤ Browsers\n  • Chrome cache · 1.2 GB\n");
    sim.setScenario(QJsonObject{{"clean", QJsonObject{{"dryRunText", text}}}});
    const MoSim::Run run = sim.run({"clean", "--dry-run"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, text);
    // This scenario did not ask for a list file, so none may appear.
    EXPECT_FALSE(QFileInfo::exists(home(".config/mole/clean-list.txt")));

    // Outside the sandbox the dry run still prints but writes no file.
    sim.setScenario(QJsonObject{{"clean", QJsonObject{{"writeCleanList", true}}}});
    QFile::remove(home(".mo-sim/sandbox"));
    const MoSim::Run outside = sim.run({"clean", "--dry-run"});
    EXPECT_EQ(outside.exitCode, 0);
    // Guards against passing for the wrong reason: the run did list items, yet left no file.
    EXPECT_FALSE(CleanParsers::parseDryRun(outside.out).items.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(home(".config/mole/clean-list.txt")));
}

TEST(CleanCommandTest, OlderItemMarkerAndEmptyHome)
{
    const MoSim sim = MoSim::install();
    sim.setScenario(
        QJsonObject{{"clean", QJsonObject{{"itemMarker", "•"}, {"writeCleanList", true}}}});
    // 1500 bytes must print as "1.5KB" and parse back to exactly 1500.
    fill("Library/Caches/com.example.editor/Cache.db", 1500);
    MoSim::Run run = sim.run({"clean", "--dry-run"});
    EXPECT_TRUE(run.out.contains("  • com.example.editor · Cache · 1 item, 1.5KB dry"))
        << run.out.toStdString();
    const CleanPlan plan = CleanParsers::parseDryRun(run.out);
    ASSERT_EQ(plan.items.size(), 1);
    EXPECT_EQ(plan.items[0].bytes, 1500);

    // Takes away everything the dry run could list, while the scenario with its marker stays in
    // force.
    QDir(home("Library")).removeRecursively();
    run = sim.run({"clean", "--dry-run"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(CleanParsers::parseDryRun(run.out).items.isEmpty());
    // A list with no entries is no plan; the screens fall back to the (empty) text plan.
    EXPECT_FALSE(CleanParsers::manifest(
        QString::fromUtf8(test::readFile(home(".config/mole/clean-list.txt"))), run.out));
}

} // namespace
} // namespace kelvo
