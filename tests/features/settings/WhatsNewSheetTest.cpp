/*
 * Checks that the sheet lists its fixed highlights under the right version and that dismissing it
 * records that version as seen. A test builds a WhatsNewStore, hands it to a WhatsNewSheet, and
 * reads labels back by object name and the outcome from QSettings, the store and the dialog.
 * Settings and the bundle override are shared by the whole process, so the fixture resets them
 * between tests.
 */
#include "features/settings/WhatsNewSheet.h"
#include "core/services/WhatsNewStore.h"
#include "platform/MainBundle.h"
#include "support/AsyncWait.h"

#include "../../design/Grab.h"

#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QTest>

#include <gtest/gtest.h>

namespace kelvo {
namespace {

struct WhatsNew : ::testing::Test
{
    WhatsNew() { QSettings().clear(); }
    ~WhatsNew() override
    {
        // Done in the destructor so that the override is dropped even when a failed ASSERT ends
        // the test early.
        MainBundle::setForTesting(std::nullopt);
        QSettings().clear();
    }

    static QStringList texts(const QWidget &sheet, const char *name)
    {
        QStringList found;
        // Several labels may share one object name, which is how the three highlight lines come
        // back as one list.
        for (const QLabel *label : sheet.findChildren<QLabel *>(QString::fromLatin1(name))) {
            found << label->text();
        }
        return found;
    }
};

TEST_F(WhatsNew, ListsTheHighlightsAndContinueMarksTheVersionSeen)
{
    WhatsNewStore store;
    EXPECT_EQ(store.key(), QStringLiteral("kelvo.whatsnew.seen." KELVO_VERSION));
    store.setShouldShow(true);
    WhatsNewSheet sheet(store);
    EXPECT_EQ(sheet.size(), QSize(420, 280));
    EXPECT_EQ(texts(sheet, "whats-new-title"),
              QStringList{QStringLiteral("What’s New in Kelvo " KELVO_VERSION)});
    EXPECT_EQ(texts(sheet, "whats-new-line"),
              QStringList({"• Grouped app sizes and file paths in Sweep",
                           "• Quick actions and a detailed Doctor report",
                           "• Weather landscapes and live Pulse charts"}));
    sheet.show();
    ASSERT_TRUE(test::waitUntil([&] { return sheet.isVisible(); }));
    EXPECT_TRUE(test::saveGrab(sheet, QStringLiteral("whats-new-sheet")));

    // click() runs its handlers before it returns, so the checks below need no waiting.
    sheet.findChild<QPushButton *>(QStringLiteral("whats-new-continue"))->click();
    EXPECT_EQ(QSettings().value(store.key()), QVariant(true));
    EXPECT_FALSE(store.shouldShow());
    EXPECT_FALSE(sheet.isVisible());
    EXPECT_EQ(sheet.result(), QDialog::Accepted);
}

TEST_F(WhatsNew, ABuildWithoutAVersionIsDevelopment)
{
    // The override has to be set before the store is built, because the store settles its key at
    // that moment.
    MainBundle::setForTesting(MainBundle::Bundle{});
    WhatsNewStore store;
    EXPECT_EQ(store.key(), QStringLiteral("kelvo.whatsnew.seen.Development"));
    WhatsNewSheet sheet(store);
    EXPECT_EQ(texts(sheet, "whats-new-title"),
              QStringList{QStringLiteral("What’s New in Kelvo Development")});

    // The key stays the one fixed at creation.
    MainBundle::setForTesting(std::nullopt);
    EXPECT_EQ(store.key(), QStringLiteral("kelvo.whatsnew.seen.Development"));
}

TEST_F(WhatsNew, ReturnActsAsContinue)
{
    WhatsNewStore store;
    store.setShouldShow(true);
    WhatsNewSheet sheet(store);
    sheet.show();
    ASSERT_TRUE(test::waitUntil([&] { return sheet.isVisible(); }));
    // The key goes to the sheet itself, so Return has to work without the button being clicked.
    QTest::keyClick(&sheet, Qt::Key_Return);
    EXPECT_EQ(QSettings().value(store.key()), QVariant(true));
    EXPECT_FALSE(store.shouldShow());
    EXPECT_FALSE(sheet.isVisible());
}

} // namespace
} // namespace kelvo
