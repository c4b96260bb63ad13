/*
 * Starts the program that MoSim::install() provides as a child process and checks its output, its
 * exit codes and what it leaves on disk. A test installs it, may lay out files under the home
 * folder or a temporary one and set a scenario, then runs commands through runSim and decodes the
 * output with the kelvo models or QJsonDocument. Scenario, home folder and run counters live
 * outside the child process, so one run can affect the next. The order of steps within a test
 * therefore matters.
 */
#include "core/models/AnalyzePayload.h"
#include "core/models/SoftwareApp.h"
#include "core/models/StatusSnapshot.h"
#include "support/MoSim.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QProcess>

#include <gtest/gtest.h>

using kelvo::test::MoSim;
using namespace kelvo;

namespace {

// Output stays as raw bytes so that tests can compare carriage returns and escape sequences
// exactly. The -1 marks a value not yet taken from a process.
struct SimRun
{
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Runs one command to its end, blocking for up to 30 seconds, and collects both output streams. An
// empty home leaves the child with the environment of the test process; a non-empty one replaces
// just HOME.
SimRun runSim(const MoSim &sim, const QStringList &args, const QByteArray &input = {},
              const QString &home = QString())
{
    QProcess p;
    if (!home.isEmpty()) {
        // setProcessEnvironment replaces the whole environment, so the new one starts as a copy of
        // the current one. Without that the child would lose PATH and everything else but HOME.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home);
        p.setProcessEnvironment(env);
    }
    p.start(sim.path, args);
    p.write(input);
    // Closing the channel gives the child end of input once the written bytes are delivered. A
    // command that reads to the end of stdin would otherwise wait until the timeout.
    p.closeWriteChannel();
    p.waitForFinished(30000);
    return {p.exitCode(), p.readAllStandardOutput(), p.readAllStandardError()};
}

// Looks up one entry of /proc/meminfo and returns it in bytes, or -1 if no line has that key. The
// kernel reports these amounts in units of 1024 bytes.
qint64 meminfo(const QByteArray &key)
{
    for (const QByteArray &line :
         kelvo::test::readFile(QStringLiteral("/proc/meminfo")).split('\n')) {
        // The colon is part of the match so that a key does not hit a longer one: "Active" must
        // not find "Active(anon)".
        if (line.startsWith(key + ':')) {
            // For "MemTotal:       16384 kB" the text after the colon is trimmed to "16384 kB",
            // the first word is 16384, and the result is 16777216 bytes.
            return line.mid(key.size() + 1).trimmed().split(' ').first().toLongLong() * 1024;
        }
    }
    return -1;
}

TEST(MoSimStatusTest, ReportsThisMachine)
{
    const MoSim sim = MoSim::install();
    const SimRun run = runSim(sim, {QStringLiteral("status"), QStringLiteral("--json")});
    ASSERT_EQ(run.exitCode, 0) << run.err.constData();
    const StatusSnapshot s = StatusSnapshot::fromJson(run.out);
    // The readings are optional, so their presence is asserted first. A failed ASSERT leaves the
    // test before the lines below dereference an empty value.
    ASSERT_TRUE(s.cpu && s.cpu->usage && s.cpu->load1 && s.cpu->core_count);
    EXPECT_GE(*s.cpu->usage, 0.0);
    EXPECT_LE(*s.cpu->usage, 100.0);
    ASSERT_TRUE(s.memory && s.memory->total && s.memory->used && s.memory->swap_used);
    // Total memory stays put between the two readings and can be compared exactly. Used memory
    // moves all the time, so it is just held against the total.
    EXPECT_EQ(*s.memory->total, meminfo("MemTotal"));
    EXPECT_LE(*s.memory->used, *s.memory->total);
    ASSERT_TRUE(s.startupDisk());
    // value_or(0) turns a missing total into a failed comparison instead of a dereference of an
    // empty optional.
    EXPECT_GT(s.startupDisk()->total.value_or(0), 0);
    EXPECT_TRUE(s.uptime && !s.uptime->isEmpty());
    EXPECT_TRUE(s.network.has_value());
    ASSERT_TRUE(s.top_processes && !s.top_processes->isEmpty());
    EXPECT_GT(s.top_processes->first().pid, 0);
    EXPECT_TRUE(s.host && s.collected_at && s.health_score);
}

TEST(MoSimStatusTest, ScenarioReplacesTheDocument)
{
    const MoSim sim = MoSim::install();
    sim.setScenario({{QStringLiteral("status"),
                      QJsonObject{{QStringLiteral("document"),
                                   QJsonObject{{QStringLiteral("health_score"), 42}}}}}});
    const SimRun run = runSim(sim, {QStringLiteral("status"), QStringLiteral("--json")});
    // Comparing the whole object, not just the score, shows that no measured reading is mixed into
    // the scenario's document.
    EXPECT_EQ(QJsonDocument::fromJson(run.out).object(),
              (QJsonObject{{QStringLiteral("health_score"), 42}}));
}

// Takes a fingerprint of a tree: one string per entry, with its path and modification time in
// milliseconds. Two equal lists mean that no listed entry was added, removed, renamed or given a
// new time. Hidden entries count too.
QStringList listing(const QString &root)
{
    QStringList files;
    // Subdirectories without FollowSymlinks does not descend into linked folders, so the files
    // behind a link are listed once, under their real path.
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        files.append(it.filePath() + QLatin1Char(' ') +
                     QString::number(it.fileInfo().lastModified().toMSecsSinceEpoch()));
    }
    // QDirIterator promises no order, so the list is sorted to make two walks comparable.
    files.sort();
    return files;
}

TEST(MoSimAnalyzeTest, WalksTheFolderReadOnly)
{
    const MoSim sim = MoSim::install();
    const QString root = kelvo::test::makeTempDir(QStringLiteral("disk"));
    kelvo::test::writeFile(root + QStringLiteral("/Big Folder/a.bin"), QByteArray(3000, 'a'));
    kelvo::test::writeFile(root + QStringLiteral("/Big Folder/deep/b.bin"), QByteArray(2000, 'b'));
    kelvo::test::writeFile(root + QStringLiteral("/small.txt"), QByteArray(10, 'c'));
    QDir().mkpath(root + QStringLiteral("/empty"));
    // The link points at a folder that is already counted. Following it would add another 5000
    // bytes to the total.
    QFile::link(root + QStringLiteral("/Big Folder"), root + QStringLiteral("/link"));
    // Taken after the last fixture is written and before the run, so that a difference at the end
    // can come from the run.
    const QStringList before = listing(root);

    const SimRun run = runSim(sim, {QStringLiteral("analyze"), QStringLiteral("--json"), root});
    ASSERT_EQ(run.exitCode, 0) << run.err.constData();
    const AnalyzePayload payload = AnalyzePayload::fromJson(run.out);
    EXPECT_EQ(payload.path, root);
    EXPECT_EQ(payload.overview, false);
    // 3000 + 2000 bytes in "Big Folder" and 10 in small.txt make 5010. The empty folder and the
    // link add nothing to the sum.
    EXPECT_EQ(payload.total_size, 5010);
    // The direct children are "Big Folder", small.txt, empty and link. The nested files show up in
    // the size of their folder, not as entries, and the two largest children come first.
    ASSERT_EQ(payload.entries.size(), 4);
    EXPECT_EQ(payload.entries[0].name, QStringLiteral("Big Folder"));
    EXPECT_EQ(payload.entries[0].path, root + QStringLiteral("/Big Folder"));
    EXPECT_EQ(payload.entries[0].size, 5000);
    EXPECT_EQ(payload.entries[0].is_dir, true);
    EXPECT_EQ(payload.entries[1].name, QStringLiteral("small.txt"));
    EXPECT_EQ(payload.entries[1].is_dir, false);
    EXPECT_EQ(listing(root), before);
}

TEST(MoSimAnalyzeTest, WithoutPathTheHomeTopLevel)
{
    const MoSim sim = MoSim::install();
    kelvo::test::writeFile(sim.home + QStringLiteral("/Documents/r.pdf"), QByteArray(700, 'r'));
    const SimRun run = runSim(sim, {QStringLiteral("analyze"), QStringLiteral("--json")});
    const AnalyzePayload payload = AnalyzePayload::fromJson(run.out);
    // Leaving out the path makes the payload an overview of the home folder, whereas the run with
    // an explicit root reported false.
    EXPECT_EQ(payload.overview, true);
    EXPECT_EQ(payload.path, sim.home);
    // The entry is searched by name because the home may hold other folders, so its position is
    // not fixed. The ASSERT after it keeps the end iterator from being dereferenced.
    const auto documents =
        std::find_if(payload.entries.begin(), payload.entries.end(),
                     [](const AnalyzeEntry &e) { return e.name == "Documents"; });
    ASSERT_NE(documents, payload.entries.end());
    EXPECT_EQ(documents->size, 700);

    // A path that does not exist and has no scenario document ends with exit code 1.
    EXPECT_EQ(runSim(sim, {QStringLiteral("analyze"), QStringLiteral("--json"),
                           sim.home + QStringLiteral("/missing")})
                  .exitCode,
              1);
}

// Scenario documents per path argument (or "overview"), so folders that are not there can be
// analysed, and marks put on the entries of a real walk.
TEST(MoSimAnalyzeTest, AnswersFromItsScenarioByPathAndMarksEntries)
{
    const MoSim sim = MoSim::install();
    const QString root = kelvo::test::makeTempDir(QStringLiteral("disk"));
    kelvo::test::writeFile(root + QStringLiteral("/cache/x"), QByteArray(40, 'x'));
    kelvo::test::writeFile(root + QStringLiteral("/film.mov"), QByteArray(20, 'f'));
    // A document for a path that need not exist on the machine running the test. It holds one
    // entry, which is what the check on the first run counts.
    const QJsonObject users{
        {"path", "/Users/a"},
        {"entries", QJsonArray{QJsonObject{{"name", "b"}, {"path", "/Users/a/b"}, {"size", 7}}}}};
    // The keys of "documents" are compared with the path argument, and "overview" answers a run
    // without one. "partial" and "insight" list absolute paths, so they match entries found by a
    // walk.
    sim.setScenario(QJsonObject{
        {"analyze", QJsonObject{{"documents",
                                 QJsonObject{{"/Users/a", users},
                                             {"overview", QJsonObject{{"entries", QJsonArray{}}}}}},
                                {"partial", QJsonArray{root + QStringLiteral("/cache")}},
                                {"insight", QJsonArray{root + QStringLiteral("/film.mov")}}}}});

    const SimRun byPath = runSim(sim, {"analyze", "--json", "/Users/a"});
    ASSERT_EQ(byPath.exitCode, 0) << byPath.err.constData();
    const AnalyzePayload a = AnalyzePayload::fromJson(byPath.out);
    ASSERT_EQ(a.entries.size(), 1);
    EXPECT_EQ(a.entries[0].path, "/Users/a/b");
    // Without a path the "overview" document is used, and its empty entries list comes back in
    // place of the home folder's content.
    EXPECT_TRUE(AnalyzePayload::fromJson(runSim(sim, {"analyze", "--json"}).out).entries.isEmpty());

    // root has no document of its own, so its files are really walked: cache with 40 bytes comes
    // before film.mov with 20. Each mark lands on the entry whose path was listed and leaves the
    // other one unmarked.
    const AnalyzePayload walked =
        AnalyzePayload::fromJson(runSim(sim, {"analyze", "--json", root}).out);
    ASSERT_EQ(walked.entries.size(), 2);
    EXPECT_EQ(walked.entries[0].name, "cache");
    EXPECT_EQ(walked.entries[0].scan_status, "partial");
    EXPECT_FALSE(walked.entries[0].insight);
    EXPECT_EQ(walked.entries[1].insight, true);
    EXPECT_FALSE(walked.entries[1].scan_status);
}

TEST(MoSimHistoryTest, CountsRealRuns)
{
    const MoSim sim = MoSim::install();
    runSim(sim, {QStringLiteral("optimize"), QStringLiteral("--dry-run")});
    // The "y" on stdin confirms the run. Of the three commands here this is the one that may enter
    // the history, since the others are a dry run and a listing.
    runSim(sim, {QStringLiteral("optimize")}, "y\n");
    runSim(sim, {QStringLiteral("uninstall"), QStringLiteral("--list")});
    const SimRun run = runSim(sim, {QStringLiteral("history"), QStringLiteral("--json")});
    const QJsonArray sessions =
        QJsonDocument::fromJson(run.out).object().value(QStringLiteral("sessions")).toArray();
    // A count of 3 would mean that previews or listings are recorded as sessions, and 0 that the
    // confirmed run is not.
    ASSERT_EQ(sessions.size(), 1);
    EXPECT_EQ(sessions[0][QStringLiteral("command")].toString(), QStringLiteral("optimize"));
}

TEST(MoSimUninstallTest, ListsAppsFromScenarioOrApplicationsFolder)
{
    const MoSim sim = MoSim::install();
    // With no scenario set, the list is built from the Applications folder of the home. The 1500
    // bytes inside the bundle become the size text "1.5 KB".
    kelvo::test::writeFile(sim.home + QStringLiteral("/Applications/Sketchpad.app/Contents/bin"),
                           QByteArray(1500, 's'));
    SimRun run = runSim(sim, {QStringLiteral("uninstall"), QStringLiteral("--list")});
    QList<SoftwareApp> apps = SoftwareApp::listFromJson(run.out);
    ASSERT_EQ(apps.size(), 1);
    EXPECT_EQ(apps[0].name, QStringLiteral("Sketchpad"));
    EXPECT_EQ(apps[0].path, sim.home + QStringLiteral("/Applications/Sketchpad.app"));
    EXPECT_EQ(apps[0].size, QStringLiteral("1.5 KB"));

    // Once the scenario has "apps", that list takes the place of the folder, so Sketchpad is gone
    // from the result although its bundle is still on disk.
    sim.setScenario(
        {{QStringLiteral("uninstall"),
          QJsonObject{{QStringLiteral("apps"),
                       QJsonArray{QJsonObject{
                           {QStringLiteral("name"), QStringLiteral("Zed")},
                           {QStringLiteral("bundle_id"), QStringLiteral("dev.zed")},
                           {QStringLiteral("files"), QJsonArray{QStringLiteral("/x")}}}}}}}});
    run = runSim(sim, {QStringLiteral("uninstall"), QStringLiteral("--list")});
    // "files" was given in the scenario but is absent from the printed list, while name and
    // bundle_id pass through. The exact comparison would also catch an added key.
    EXPECT_EQ(QJsonDocument::fromJson(run.out).array(),
              (QJsonArray{QJsonObject{{QStringLiteral("name"), QStringLiteral("Zed")},
                                      {QStringLiteral("bundle_id"), QStringLiteral("dev.zed")}}}));
}

TEST(MoSimUninstallTest, DryRunPrintsThePlanAndRemovesNothing)
{
    const MoSim sim = MoSim::install();
    const QString app = sim.home + QStringLiteral("/Applications/Zed.app");
    const QString data = sim.home + QStringLiteral("/Library/Application Support/dev.zed");
    kelvo::test::writeFile(app + QStringLiteral("/Contents/bin"), QByteArray(2000, 'z'));
    kelvo::test::writeFile(data + QStringLiteral("/state"), QByteArray(500, 'd'));
    // The name and the uninstall name differ in case on purpose of the last check: "zed" is what
    // the command line must give, "Zed" is what gets printed.
    sim.setScenario({{QStringLiteral("uninstall"),
                      QJsonObject{{QStringLiteral("apps"),
                                   QJsonArray{QJsonObject{
                                       {QStringLiteral("name"), QStringLiteral("Zed")},
                                       {QStringLiteral("uninstall_name"), QStringLiteral("zed")},
                                       {QStringLiteral("path"), app},
                                       {QStringLiteral("data"), QJsonArray{data}}}}}}}});

    SimRun run = runSim(
        sim, {QStringLiteral("uninstall"), QStringLiteral("--dry-run"), QStringLiteral("zed")});
    ASSERT_EQ(run.exitCode, 0) << run.err.constData();
    QString text = QString::fromUtf8(run.out);
    EXPECT_TRUE(text.startsWith(QStringLiteral("Matched 1 app(s):\n  • Zed\n")))
        << run.out.constData();
    // Matched as one piece, this also fixes the order: the app's line with its size, then directly
    // the heading for kept data. A data path listed for removal would break the match.
    EXPECT_TRUE(text.contains(QStringLiteral("Files to be removed:\n  ✓ ") + app +
                              QStringLiteral(" , 2.0 KB\n") +
                              QStringLiteral("Personal data kept:\n  • ") + data))
        << run.out.constData();
    EXPECT_TRUE(
        text.contains(QStringLiteral("Dry run complete: 1 app(s) would be moved to the Trash.")));

    // With --with-data the data folder moves into the removal list and the heading for kept data
    // disappears. --permanent changes the closing sentence from the Trash to a permanent deletion.
    run = runSim(sim, {QStringLiteral("uninstall"), QStringLiteral("--with-data"),
                       QStringLiteral("--dry-run"), QStringLiteral("--permanent"),
                       QStringLiteral("zed")});
    text = QString::fromUtf8(run.out);
    EXPECT_TRUE(text.contains(QStringLiteral("  ✓ ") + data + QStringLiteral(" , 500 B\n")));
    EXPECT_FALSE(text.contains(QStringLiteral("Personal data kept:")));
    EXPECT_TRUE(text.contains(QStringLiteral("would be deleted permanently")));
    // Checked after both previews, so neither the plain one nor the one with --with-data and
    // --permanent may have touched the files.
    EXPECT_TRUE(QFileInfo::exists(app) && QFileInfo::exists(data));

    run = runSim(sim,
                 {QStringLiteral("uninstall"), QStringLiteral("--dry-run"), QStringLiteral("Zed")});
    EXPECT_EQ(run.exitCode, 1); // the engine name is the uninstall name
    EXPECT_TRUE(run.out.isEmpty());
}

TEST(MoSimOptimizeTest, DryRunAndRealRun)
{
    const MoSim sim = MoSim::install();
    // The same cache folder serves the whole test. It has to survive the preview, the refusal and
    // the run with another home before the confirmed run may remove it, so the cases cannot be
    // reordered freely.
    const QString cache =
        sim.home + QStringLiteral("/Library/Caches/com.apple.QuickLook.thumbnailcache");
    kelvo::test::writeFile(cache + QStringLiteral("/index.sqlite"), "thumbs");

    SimRun run = runSim(sim, {QStringLiteral("optimize"), QStringLiteral("--dry-run")});
    EXPECT_TRUE(run.out.contains("➤ Caches\n  • Clear QuickLook thumbnail cache\n"));
    EXPECT_TRUE(QFileInfo::exists(cache));

    // Answering "n" counts as a failed command: the exit code is 1 and the cache stays.
    run = runSim(sim, {QStringLiteral("optimize")}, "n\n");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(QFileInfo::exists(cache));

    // Outside its sandbox the stand-in changes nothing, even when told "y".
    const QString bare = kelvo::test::makeTempDir(QStringLiteral("bare-home"));
    const QString bareCache =
        bare + QStringLiteral("/Library/Caches/com.apple.QuickLook.thumbnailcache");
    kelvo::test::writeFile(bareCache + QStringLiteral("/index.sqlite"), "thumbs");
    // The last argument points HOME at a folder that MoSim::install() did not set up. The answer
    // is the same "y" as in the successful run below, so the home alone makes the difference.
    run = runSim(sim, {QStringLiteral("optimize")}, "y\n", bare);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(QFileInfo::exists(bareCache));

    run = runSim(sim, {QStringLiteral("optimize")}, "y\n");
    EXPECT_EQ(run.exitCode, 0) << run.err.constData();
    EXPECT_TRUE(run.out.contains("Cleared QuickLook thumbnail cache"));
    EXPECT_FALSE(QFileInfo::exists(cache));

    sim.setScenario(
        {{QStringLiteral("optimize"),
          QJsonObject{{QStringLiteral("dryRun"), QStringLiteral("➤ Disk\n• Trim\n")}}}});
    // The scenario's text is printed byte for byte, with no heading, count or line end added
    // around it.
    EXPECT_EQ(runSim(sim, {QStringLiteral("optimize"), QStringLiteral("--dry-run")}).out,
              QByteArray("➤ Disk\n• Trim\n"));
}

// The machine line and the closing count in both dialects, and the scenario's changes: from
// the n-th dry run on a changed plan, a plan that would apply nothing, a failing real run.
TEST(MoSimOptimizeTest, PreviewLinesAndScenarios)
{
    const MoSim sim = MoSim::install();
    const QStringList dryRun{QStringLiteral("optimize"), QStringLiteral("--dry-run")};
    // Both dialects share one installation, so whatever the first pass leaves in the home is still
    // there for the second.
    for (const char *dialect : {"classic", "current"}) {
        SCOPED_TRACE(dialect);
        // dialect is a char pointer, and comparing it directly with a literal would compare
        // addresses. Building a std::string compares the text.
        const bool current = std::string(dialect) == "current";
        const QString classicLine = QStringLiteral("  • Flush DNS cache\n");
        const QString changedLine =
            current ? QStringLiteral("  → DNS cache flushed and mDNSResponder restarted\r\n")
                    : QStringLiteral("  • Flush DNS cache and restart mDNSResponder\n");
        // The line end is part of the text because the changed line begins with the same words.
        // Without it, "DNS cache flushed" would also match "DNS cache flushed and mDNSResponder
        // restarted", and the check could not tell the two plans apart.
        const QString plainLine =
            current ? QStringLiteral("  → DNS cache flushed\r\n") : classicLine;
        // With changeFromDryRun at 2 the first dry run shows the plain line, and the second and
        // third show the changed one. Colour is switched off so that no escape sequence splits the
        // compared lines.
        sim.setScenario(
            {{QStringLiteral("dialect"), QString::fromLatin1(dialect)},
             {QStringLiteral("color"), false},
             {QStringLiteral("optimize"), QJsonObject{{QStringLiteral("changeFromDryRun"), 2}}}});
        // The count of dry runs is kept in this file between processes. Removing it makes the
        // second dialect start again at run one; otherwise it would begin with the changed plan.
        QFile::remove(sim.home + QStringLiteral("/.mo-sim/optimize-dry-runs"));
        SimRun run = runSim(sim, dryRun);
        // The same preview ends with 1 in the current dialect and 0 in the classic one, so the
        // exit code alone does not tell whether a plan was printed.
        EXPECT_EQ(run.exitCode, current ? 1 : 0);
        EXPECT_TRUE(run.out.contains("⚙ macOS")) << run.out.constData();
        EXPECT_TRUE(
            run.out.contains(current ? "Would apply 3 optimizations\r\n" : "Would apply 3 tasks\n"))
            << run.out.constData();
        EXPECT_TRUE(run.out.contains("✗ ") && run.out.contains("permission denied"));
        EXPECT_TRUE(run.out.contains("◎ ") && run.out.contains("→ "));
        EXPECT_TRUE(QString::fromUtf8(run.out).contains(plainLine));
        // Two more runs show that the change holds from the second dry run onwards and is not
        // limited to that one run.
        for (int again = 0; again < 2; ++again) {
            run = runSim(sim, dryRun);
            EXPECT_TRUE(QString::fromUtf8(run.out).contains(changedLine)) << run.out.constData();
        }

        // This scenario replaces the previous one, including its colour switch. The checks below
        // therefore look for short fragments without line ends.
        sim.setScenario(
            {{QStringLiteral("dialect"), QString::fromLatin1(dialect)},
             {QStringLiteral("optimize"), QJsonObject{{QStringLiteral("applyNothing"), true}}}});
        run = runSim(sim, dryRun);
        EXPECT_TRUE(
            run.out.contains(current ? "Would apply 0 optimizations" : "Would apply 0 tasks"));
        // The task is still listed although the count is 0, so a reader of the plan has to go by
        // the closing count, not by the presence of lines.
        EXPECT_TRUE(run.out.contains("Flush DNS cache") || run.out.contains("DNS cache flushed"));

        const QString cache =
            sim.home + QStringLiteral("/Library/Caches/com.apple.QuickLook.thumbnailcache");
        kelvo::test::writeFile(cache + QStringLiteral("/index.sqlite"), "thumbs");
        sim.setScenario({{QStringLiteral("dialect"), QString::fromLatin1(dialect)},
                         {QStringLiteral("optimize"),
                          QJsonObject{{QStringLiteral("runExit"), 5},
                                      {QStringLiteral("runMessage"),
                                       QStringLiteral("Maintenance needs an administrator.")}}}});
        // Even with "y" given, a run set to fail returns the scenario's exit code 5, prints its
        // message and leaves the cache in place.
        run = runSim(sim, {QStringLiteral("optimize")}, "y\n");
        EXPECT_EQ(run.exitCode, 5);
        EXPECT_TRUE(run.out.contains("Maintenance needs an administrator."));
        EXPECT_TRUE(QFileInfo::exists(cache));
    }
}

// The current dialect colours its text and hides the cursor while it works, but its JSON
// documents stay plain, as the engine's JSON commands must be decoded strictly.
TEST(MoSimDialectTest, CurrentColoursTextButNotJson)
{
    const MoSim sim = MoSim::install();
    sim.setScenario({{QStringLiteral("dialect"), QStringLiteral("current")}});
    for (const QStringList &args :
         {QStringList{"status", "--json"}, QStringList{"analyze", "--json"},
          QStringList{"uninstall", "--list"}, QStringList{"history", "--json"}}) {
        const SimRun run = runSim(sim, args);
        EXPECT_EQ(run.exitCode, 0) << args.join(' ').toStdString();
        // 0x1b is the escape character that starts terminal sequences, so its absence rules out
        // both colours and cursor control.
        EXPECT_FALSE(run.out.contains('\x1b')) << args.join(' ').toStdString();
        // The parser reports an error for text before or after the document as well, so NoError
        // means that stdout holds one JSON document and nothing else but white space.
        QJsonParseError error{};
        QJsonDocument::fromJson(run.out, &error);
        EXPECT_EQ(error.error, QJsonParseError::NoError) << args.join(' ').toStdString();
    }
    for (const QStringList &args : {QStringList{"--version"}, QStringList{"clean", "--dry-run"},
                                    QStringList{"optimize", "--dry-run"}}) {
        const SimRun run = runSim(sim, args);
        // "\x1b[?25l" hides the terminal cursor and "\x1b[?25h" shows it again. Finding them at
        // the very start and end means that the rest of the text lies between the two.
        EXPECT_TRUE(run.out.startsWith("\x1b[?25l")) << args.join(' ').toStdString();
        EXPECT_TRUE(run.out.endsWith("\x1b[?25h")) << args.join(' ').toStdString();
    }
    // An explicit choice wins over the dialect's habit.
    sim.setScenario(
        {{QStringLiteral("dialect"), QStringLiteral("current")}, {QStringLiteral("color"), false}});
    const QByteArray plain = runSim(sim, {QStringLiteral("--version")}).out;
    // Switching colour off removes the escape sequences and nothing more: the leading empty line
    // and the CR LF line ends of the current dialect remain.
    EXPECT_TRUE(plain.startsWith("\r\nMole version 1.50.0\r\nKernel: ")) << plain.toStdString();
    EXPECT_TRUE(plain.endsWith("\r\n"));
    EXPECT_FALSE(plain.contains('\x1b'));
}

} // namespace
