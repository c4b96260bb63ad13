/*
 * Drives the installers card against real files in the Downloads and Desktop folders under the
 * home directory. reload() fills the rows from those folders, and clicks or direct trash() calls
 * reach the test through three callbacks: a question, a status text and a reveal request. The
 * fixture records what each callback receives and replies from two switches, so a test picks the
 * outcome by setting answer or revealWorks before it acts.
 */
#include "features/sweep/StaleInstallersCard.h"

#include "design/Grab.h"
#include "design/PlainToolTip.h"
#include "design/Showcase.h"
#include "features/sweep/SweepControls.h"
#include "platform/Trash.h"
#include "support/QtPrinters.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>

#include <filesystem>
#include <gtest/gtest.h>

using namespace kelvo;
using namespace kelvo::test;

namespace {

class StaleInstallersCardTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ThemeContext::shared().set(WeatherTheme::Clear, true);
        // The card lists whatever lies in these folders, so files left by an earlier test would
        // turn up as extra rows.
        QDir(downloads()).removeRecursively();
        QDir(desktop()).removeRecursively();
    }

    static QString downloads() { return QDir::homePath() + QStringLiteral("/Downloads"); }
    static QString desktop() { return QDir::homePath() + QStringLiteral("/Desktop"); }

    // The braces fill the callbacks in order: question, status, reveal. They capture this, so a
    // card must not outlive the fixture; each test keeps its card as a local, which goes first.
    StaleInstallersCard::Actions actions()
    {
        return {[this](const StaleInstaller &installer) {
                    asked << installer.path;
                    return answer;
                },
                [this](const QString &text) { statuses << text; },
                [this](const QString &path, std::function<void(bool)> shown) {
                    revealed << path;
                    // The outcome is handed over before the reveal call returns, so a status text
                    // is already recorded when the click ends.
                    shown(revealWorks);
                }};
    }

    QStringList names(const StaleInstallersCard &card) const
    {
        QStringList out;
        for (int row = 0; row < card.rowCount(); ++row) {
            out << card.rowName(row);
        }
        return out;
    }

    // Both switches start on the path that succeeds; a test sets one to false to take the refusing
    // branch.
    bool answer = true;
    bool revealWorks = true;
    QStringList asked, statuses, revealed;
};

// Nine files give eight rows: five downloads take rows 0 to 4, three desktop files fill rows 5 to
// 7, and Desktop 4.PKG gets no row although installers() still counts it. The upper-case PKG files
// also show that the extension matches in either case.
TEST_F(StaleInstallersCardTest, ShowsTheFirstEightDownloadsFirst)
{
    for (int i = 1; i <= 5; ++i) {
        writeFile(downloads() + QStringLiteral("/Download %1.dmg").arg(i), "x");
    }
    for (int i = 1; i <= 4; ++i) {
        writeFile(desktop() + QStringLiteral("/Desktop %1.PKG").arg(i), "x");
    }
    StaleInstallersCard card(actions());
    EXPECT_TRUE(card.reload());
    EXPECT_EQ(card.installers().size(), 9);
    EXPECT_EQ(names(card),
              (QStringList{"Download 1.dmg", "Download 2.dmg", "Download 3.dmg", "Download 4.dmg",
                           "Download 5.dmg", "Desktop 1.PKG", "Desktop 2.PKG", "Desktop 3.PKG"}));
}

TEST_F(StaleInstallersCardTest, NoInstallersNoRows)
{
    StaleInstallersCard card(actions());
    EXPECT_FALSE(card.reload());
    EXPECT_EQ(card.rowCount(), 0);
}

TEST_F(StaleInstallersCardTest, TrashAsksFirstAndMovesOnlyOnContinue)
{
    const QString path = downloads() + QStringLiteral("/Installer.dmg");
    writeFile(path, "image");
    StaleInstallersCard card(actions());
    card.reload();

    answer = false;
    QTest::mouseClick(card.trashButton(0), Qt::LeftButton);
    EXPECT_EQ(asked, QStringList{path});
    EXPECT_TRUE(QFileInfo::exists(path));
    EXPECT_TRUE(statuses.isEmpty()) << "Cancel changes nothing";

    answer = true;
    QTest::mouseClick(card.trashButton(0), Qt::LeftButton);
    EXPECT_FALSE(QFileInfo::exists(path));
    // Finding the file in the trash's files folder proves that it was moved there and not simply
    // deleted.
    EXPECT_TRUE(QFileInfo::exists(Trash::homeLocation() + QStringLiteral("/files/Installer.dmg")));
    EXPECT_EQ(statuses, QStringList{"Installer moved to Trash."});
    // Pending events run before the rows are counted, so a row removal that is queued by the click
    // has taken effect.
    QApplication::processEvents();
    EXPECT_EQ(card.rowCount(), 0) << "the moved installer drops out";
}

TEST_F(StaleInstallersCardTest, RefusedMovesSayCouldNotMoveAndTheRowStays)
{
    writeFile(downloads() + QStringLiteral("/.hidden.dmg"), "x");
    writeFile(downloads() + QStringLiteral("/Gone.dmg"), "x");
    writeFile(downloads() + QStringLiteral("/Swapped.pkg"), "seen");
    StaleInstallersCard card(actions());
    card.reload();
    ASSERT_EQ(names(card), (QStringList{".hidden.dmg", "Gone.dmg", "Swapped.pkg"}));

    // The entries are copied because the card refreshes after a refused move, and the later calls
    // need them exactly as they were first listed.
    const QList<StaleInstaller> listed = card.installers();
    const StaleInstaller swapped = listed.at(2);
    QFile::remove(downloads() + QStringLiteral("/Gone.dmg"));
    writeFile(downloads() + QStringLiteral("/incoming"), "someone else's");
    // std::filesystem::rename replaces an existing target, while QFile::rename refuses to. The
    // path stays the same but now leads to a different file, so a check on the path alone would
    // not notice the swap.
    std::filesystem::rename((downloads() + QStringLiteral("/incoming")).toStdString(),
                            swapped.path.toStdString());

    card.trash(listed.at(0)); // hidden: the guard refuses it
    card.trash(listed.at(1)); // deleted by someone else since listing
    EXPECT_EQ(statuses, (QStringList{"Could not move installer.", "Could not move installer."}));
    EXPECT_TRUE(QFileInfo::exists(downloads() + QStringLiteral("/.hidden.dmg")));
    // Gone.dmg drops out because it no longer exists, while the refused files that are still on
    // disk keep their rows.
    EXPECT_EQ(names(card), (QStringList{".hidden.dmg", "Swapped.pkg"}));

    // Replaced after listing: not the file the user saw.
    card.trash(swapped);
    EXPECT_EQ(statuses.last(), "Could not move installer.");
    EXPECT_EQ(readFile(swapped.path), QByteArray("someone else's"));
}

TEST_F(StaleInstallersCardTest, RevealShowsTheInstallerAndSaysWhenNothingCould)
{
    const QString path = desktop() + QStringLiteral("/Setup.dmg");
    writeFile(path, "x");
    StaleInstallersCard card(actions());
    card.reload();
    QTest::mouseClick(card.revealButton(0), Qt::LeftButton);
    EXPECT_EQ(revealed, QStringList{path});
    EXPECT_TRUE(statuses.isEmpty());

    revealWorks = false;
    QTest::mouseClick(card.revealButton(0), Qt::LeftButton);
    EXPECT_EQ(statuses, QStringList{"Could not reveal installer."});
}

TEST_F(StaleInstallersCardTest, NamesArePlainTextEvenWhenTheyLookLikeMarkup)
{
    writeFile(downloads() + QStringLiteral("/<b>bold & <i>co.dmg"), "x");
    StaleInstallersCard card(actions());
    card.reload();
    auto *name = card.findChild<ElidedLabel *>(QStringLiteral("installer-name"));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->text(), "<b>bold & <i>co.dmg");
    // Qt tool tips switch to rich text when a string looks like HTML, so the name must be escaped
    // there, while the label keeps the raw string.
    EXPECT_EQ(plainToolTip(name->text()).contains("&lt;b&gt;bold &amp; &lt;i&gt;co.dmg"), true);

    Showcase stage(QSize(520, 260));
    writeFile(desktop() + QStringLiteral("/A very long installer name that will not fit in one "
                                         "line of the card whatever happens.pkg"),
              "x");
    card.reload();
    stage.column->addWidget(&card);
    stage.column->addStretch();
    stage.show();
    EXPECT_TRUE(saveGrab(stage, QStringLiteral("sweep-installers-card")));
    // Adding the card to the stage's layout gave it a parent there. The stage is declared later
    // and so is destroyed first, and it would delete the card, a local that is destroyed again at
    // the end of the scope. Detaching it leaves one owner.
    card.setParent(nullptr);
}

} // namespace
