/*
 * Exercises the review list as a user would, with clicks, keys and the clipboard, and saves
 * pictures of it in two themes. The fixture puts the list on a visible stage, collects the title
 * of each toggled item and offers four items in two sections. Tests pass items in through
 * showItems and then address rows of the list's model, where section headers take up rows too. The
 * last test sets time limits for a plan of thousands of rows.
 */
#include "features/sweep/SweepReviewList.h"

#include "core/models/ByteFormatting.h"
#include "design/Grab.h"
#include "design/Showcase.h"
#include "features/sweep/SweepReviewModel.h"
#include "support/QtPrinters.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QStackedLayout>
#include <QTest>

#include <gtest/gtest.h>

using namespace kelvo;
using namespace kelvo::test;

namespace {

// The counter runs on over the whole process, so two items with the same section and title still
// differ in their ordinal.
CleanPlanItem item(const QString &section, const QString &title, qint64 bytes,
                   QStringList paths = {})
{
    static int ordinal = 0;
    CleanPlanItem entry;
    entry.ordinal = ++ordinal;
    entry.section = section;
    entry.title = title;
    entry.bytes = bytes;
    entry.sizeText = ByteFormatting::sizeText(bytes);
    entry.paths = std::move(paths);
    return entry;
}

class SweepReviewListTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ThemeContext::shared().set(WeatherTheme::Clear, true);
        stage.column->addWidget(&list);
        stage.show();
        // The parameter hides the member of the same name, so the member has to be reached through
        // this. The callback only records the title; the selected flag in items stays as it was.
        list.setToggle([this](const CleanPlanItem &toggled) { this->toggled << toggled.title; });
        const QString home = QDir::homePath();
        // Firefox follows the Logs item here but belongs to the first section, so plan order and
        // row order differ: Diagnostic reports is the third item yet sits in row 5, after two
        // headers and three caches.
        items = {item("Browser caches", "Safari", 2'400'000, {home + "/Library/Caches/Safari"}),
                 item("Browser caches", "Chrome", 3'100'000,
                      {home + "/Library/Caches/Google/Chrome/Default/Cache",
                       home + "/Library/Caches/Google/Chrome/Profile 1/Cache"}),
                 item("Logs", "Diagnostic reports", 180'000),
                 item("Browser caches", "Firefox", 999)};
    }

    bool emptyShown() const
    {
        // Page 1 of the stack is the empty message. The cast is unchecked, so this helper relies
        // on the list's top-level layout being a QStackedLayout.
        return static_cast<QStackedLayout *>(list.layout())->currentIndex() == 1;
    }

    // A point inside the row, at `fraction` of its width.
    QPoint pointIn(int row, qreal fraction) const
    {
        // visualRect gives viewport coordinates, so clicks at these points must be sent to the
        // viewport and not to the view around it.
        const QRect rect = list.view()->visualRect(list.model()->index(row));
        return QPoint(rect.left() + int(rect.width() * fraction), rect.center().y());
    }

    // Members are destroyed in reverse order, so the list goes first and takes itself out of the
    // stage. Declared the other way round, the stage would try to delete a member of the fixture
    // as its child.
    Showcase stage{QSize(640, 520)};
    SweepReviewList list;
    QList<CleanPlanItem> items;
    QStringList toggled;
};

TEST_F(SweepReviewListTest, AClickAnywhereOnAnItemRowTogglesItHeadersDoNothing)
{
    list.showItems(items, false, false, false);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&stage));
    QWidget *viewport = list.view()->viewport();
    // Rows: [Browser caches] Safari Chrome Firefox [Logs] Diagnostic reports.
    QTest::mouseClick(viewport, Qt::LeftButton, {}, pointIn(1, 0.05)); // the mark
    QTest::mouseClick(viewport, Qt::LeftButton, {}, pointIn(2, 0.55)); // empty space
    QTest::mouseClick(viewport, Qt::LeftButton, {}, pointIn(3, 0.97)); // the size text
    QTest::mouseClick(viewport, Qt::LeftButton, {}, pointIn(0, 0.5));  // a header
    EXPECT_EQ(toggled, (QStringList{"Safari", "Chrome", "Firefox"}));

    list.setEnabled(false);
    // Row 5 is an ordinary item row, so an enabled list would have recorded a fourth title here.
    QTest::mouseClick(viewport, Qt::LeftButton, {}, pointIn(5, 0.5));
    EXPECT_EQ(toggled.size(), 3) << "a disabled list ignores clicks";
}

TEST_F(SweepReviewListTest, SpaceTogglesTheCurrentRow)
{
    list.showItems(items, false, false, false);
    list.view()->setFocus();
    list.view()->setCurrentIndex(list.model()->index(5));
    QTest::keyClick(list.view(), Qt::Key_Space);
    EXPECT_EQ(toggled, QStringList{"Diagnostic reports"});
}

TEST_F(SweepReviewListTest, EmptyMessageOnlyWhenNothingToReviewAndNoScanRuns)
{
    // The message depends on scanning first: while a scan runs it stays hidden whatever aiOnly
    // says. The text is null in those cases because there is no wording to compare.
    const struct
    {
        bool aiOnly, scanning, shown;
        const char *text;
    } cases[] = {
        {false, false, true, "No cleanup candidates found."},
        {true, false, true, "No AI caches or logs found."},
        {false, true, false, nullptr},
        {true, true, false, nullptr},
    };
    for (const auto &c : cases) {
        list.showItems({}, false, c.aiOnly, c.scanning);
        EXPECT_EQ(emptyShown(), c.shown);
        if (c.text) {
            EXPECT_EQ(list.emptyLabel()->text(), QString::fromUtf8(c.text));
        }
        EXPECT_EQ(list.emptyLabel()->textFormat(), Qt::PlainText);
    }
    list.showItems(items, false, false, false);
    EXPECT_FALSE(emptyShown());
}

TEST_F(SweepReviewListTest, PathsShowAsCopyableLinesWithTheHomeAsTilde)
{
    list.showItems(items, false, false, false);
    // The height of the Chrome row without paths is the baseline; its two path lines must make the
    // row taller.
    const int closed = list.view()->visualRect(list.model()->index(2)).height();
    list.showItems(items, true, false, false);
    QApplication::processEvents();
    EXPECT_GT(list.view()->visualRect(list.model()->index(2)).height(), closed);
    EXPECT_EQ(list.copyText(2), "~/Library/Caches/Google/Chrome/Default/Cache\n"
                                "~/Library/Caches/Google/Chrome/Profile 1/Cache");
    EXPECT_EQ(list.copyText(5), "Path unavailable");

    list.view()->setFocus();
    list.view()->setCurrentIndex(list.model()->index(1));
    // QKeySequence::Copy stands for the platform's own copy shortcut, so the test does not name
    // the keys.
    QTest::keySequence(list.view(), QKeySequence::Copy);
    EXPECT_EQ(QApplication::clipboard()->text(), "~/Library/Caches/Safari");
}

TEST_F(SweepReviewListTest, GrabsInTwoThemes)
{
    items[1].selected = false;
    // Tags, an ampersand and curly quotes in the title let the picture show whether it is drawn as
    // literal text.
    items.append(item("AI caches", "Claude <b>desktop</b> logs & “caches”", 900'000,
                      {QDir::homePath() + "/Library/Application Support/Claude/logs"}));
    for (const auto &[theme, day, name] :
         {std::tuple{WeatherTheme::Clear, true, "sweep-list-clear-day"},
          std::tuple{WeatherTheme::Storm, false, "sweep-list-storm-night"}}) {
        ThemeContext::shared().set(theme, day);
        list.showItems(items, true, false, false);
        QApplication::processEvents();
        EXPECT_TRUE(saveGrab(stage, QString::fromUtf8(name)));
    }
}

} // namespace

namespace {

TEST_F(SweepReviewListTest, ThousandsOfRowsStayQuick)
{
    QList<CleanPlanItem> many;
    for (int i = 0; i < 5000; ++i) {
        many << item(QStringLiteral("Section %1").arg(i % 40), QStringLiteral("Row %1").arg(i),
                     1000 + i,
                     {QDir::homePath() + QStringLiteral("/Library/Caches/row-%1").arg(i)});
    }
    QElapsedTimer timer;
    timer.start();
    list.showItems(many, true, false, false);
    QApplication::processEvents();
    const qint64 first = timer.restart();
    // restart() has just begun a new measurement, so the second time covers one changed mark among
    // the same rows. Its limit is six times tighter, since a toggle should not cost as much as the
    // first fill.
    many[4321].selected = false;
    list.showItems(many, true, false, false);
    QApplication::processEvents();
    const qint64 toggle = timer.elapsed();
    // i % 40 spreads the items over 40 sections of 125 each, so 5000 items and 40 headers make
    // 5040 rows.
    EXPECT_EQ(list.model()->rowCount(), 5040);
    EXPECT_LT(first, 3000);
    EXPECT_LT(toggle, 500);
}

} // namespace
