/*
 * Runs a full scan and clean through SweepViewModel against a simulated engine and compares the
 * plan with what then disappears from disk. SetUp writes four folders under the test home, one of
 * them whitelisted, before the model is created. The same test body runs for two dialects, each
 * with and without a written clean list, and current() decides whether the saved state counts as a
 * row, adds its bytes and is removed.
 */
#include "features/sweep/SweepViewModel.h"

#include "support/AsyncWait.h"
#include "support/MoSim.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <tuple>

namespace kelvo {
namespace {

QString home(const QString &relative)
{
    return test::testHome() + QLatin1Char('/') + relative;
}

const QString kEditorCache = QStringLiteral("Library/Caches/com.example.editor");
const QString kKeptCache = QStringLiteral("Library/Caches/org.example.kept");
const QString kLogs = QStringLiteral("Library/Logs/SampleApp");
const QString kSavedState =
    QStringLiteral("Library/Saved Application State/com.example.editor.savedState");

// The review shows what the engine will clean, in the engine's own forms of either release:
// a whitelisted cache is no row and stays; the current release's leftovers line is one row,
// and they go.
class SweepEngineDialectTest : public ::testing::TestWithParam<std::tuple<const char *, bool>>
{
protected:
    void SetUp() override
    {
        // The wipe has to come before the files are written, since it would take away everything
        // placed under these folders.
        for (const char *folder : {"Library", ".config/mole", ".mo-sim"}) {
            QDir(home(QString::fromUtf8(folder))).removeRecursively();
        }
        sim = test::MoSim::install();
        sim.setScenario(QJsonObject{
            {QStringLiteral("dialect"), QString::fromLatin1(std::get<0>(GetParam()))},
            {QStringLiteral("clean"),
             QJsonObject{{QStringLiteral("writeCleanList"), std::get<1>(GetParam())}}}});
        // The sizes differ so that the sum tells which folders were counted: 2400000 + 640000 =
        // 3040000 for classic, 3080000 with the saved state, and the kept 700000 would show at
        // once.
        test::writeFile(home(kEditorCache + QStringLiteral("/Cache.db")), QByteArray(2400000, 'e'));
        test::writeFile(home(kKeptCache + QStringLiteral("/blob")), QByteArray(700000, 'k'));
        test::writeFile(home(kLogs + QStringLiteral("/app.log")), QByteArray(640000, 'l'));
        test::writeFile(home(kSavedState + QStringLiteral("/windows.plist")),
                        QByteArray(40000, 's'));
        // The entry starts with a tilde, so it matches the cache only once that is read as the
        // home directory.
        test::writeFile(home(QStringLiteral(".config/mole/whitelist")),
                        "# kept by the user\n~/" + kKeptCache.toUtf8() + "\n");
        // The confirmation answers yes every time, so clean() goes ahead without asking anyone.
        model = SweepViewModel::create([](const SweepViewModel::Confirmation &) { return true; });
    }

    // Making one side a std::string compares the characters; two plain char pointers would compare
    // addresses.
    bool current() const { return std::string(std::get<0>(GetParam())) == "current"; }

    test::MoSim sim;
    std::shared_ptr<SweepViewModel> model;
};

TEST_P(SweepEngineDialectTest, RowsAreWhatTheEngineCleans)
{
    ASSERT_TRUE(test::waitForFuture(model->scan(), 30000));
    // The plan is dereferenced below, so the test must stop here when there is none.
    ASSERT_TRUE(model->plan());
    ASSERT_FALSE(model->error());
    QStringList sections;
    qint64 bytes = 0;
    for (const CleanPlanItem &item : model->plan()->items) {
        sections.append(item.section);
        bytes += item.bytes;
        EXPECT_FALSE(item.title.contains(QStringLiteral("kept"))) << item.title.toStdString();
        EXPECT_FALSE(item.title.contains(QStringLiteral("skip"))) << item.title.toStdString();
        EXPECT_TRUE(item.measured) << item.title.toStdString();
    }
    // Each item added its section once, so a doubled row would fail the comparison as well.
    // Sorting removes the dependence on row order and puts App leftovers first, which is why it is
    // prepended to the expected list.
    sections.sort();
    QStringList expected{QStringLiteral("User caches"), QStringLiteral("User logs")};
    if (current()) {
        expected.prepend(QStringLiteral("App leftovers"));
    }
    EXPECT_EQ(sections, expected);
    EXPECT_EQ(bytes, 2400000 + 640000 + (current() ? 40000 : 0));
    EXPECT_TRUE(model->canSweep());

    ASSERT_TRUE(test::waitForFuture(model->clean(), 30000));
    EXPECT_FALSE(model->error()) << model->status().toStdString();
    EXPECT_EQ(model->status(), "Sweep finished. Scan again to review remaining items.");
    EXPECT_FALSE(QFileInfo::exists(home(kEditorCache)));
    EXPECT_FALSE(QFileInfo::exists(home(kLogs)));
    // The classic dialect has no row for the saved state, so the folder must survive there.
    EXPECT_EQ(QFileInfo::exists(home(kSavedState)), !current());
    EXPECT_TRUE(QFileInfo::exists(home(kKeptCache + QStringLiteral("/blob"))));
}

INSTANTIATE_TEST_SUITE_P(Dialects, SweepEngineDialectTest,
                         ::testing::Combine(::testing::Values("classic", "current"),
                                            ::testing::Bool()),
                         [](const auto &info) {
                             // GoogleTest allows only letters, digits and underscores in these
                             // names, for example classic_withCleanList.
                             return std::string(std::get<0>(info.param)) +
                                    (std::get<1>(info.param) ? "_withCleanList" : "_textOnly");
                         });

} // namespace
} // namespace kelvo
