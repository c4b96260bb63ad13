/*
 * Pins down the catalogue of settings: its rows and their order, its categories and its presets.
 * kCatalogue is a full copy, compared with the real list row by row, so a change to the catalogue
 * must be made in both places. The later tests check what follows from the rows, such as counts,
 * unique keys and the set of keys behind each preset. Row numbers count from 1 in catalogue order,
 * and the preset test relies on them.
 */
#include "core/services/QuietAICatalog.h"

#include "support/QtPrinters.h"

#include <QMap>
#include <QSet>

#include <gtest/gtest.h>

namespace kelvo {
namespace {

struct Row
{
    QuietCategory category;
    const char *title;
    const char *key;
    const char *domain; // nullptr: a restriction
    // The value to write, not whether the title is on: hiding recent apps writes false to
    // show-recents, while stopping .DS_Store files writes true.
    bool value;
};

using C = QuietCategory;
// Order is part of what is tested. Rows 1 to 12 are the restrictions, which have no domain, and
// rows 13 to 34 are preferences, each with the domain its key belongs to. A row inserted in the
// middle moves the numbers after it, so row numbers used in the tests must be moved along with it.
const Row kCatalogue[] = {
    {C::Intelligence, "Turn off Siri", "allowAssistant", nullptr, false},
    {C::Intelligence, "Disable Writing Tools", "allowWritingTools", nullptr, false},
    {C::Intelligence, "Disable Genmoji", "allowGenmoji", nullptr, false},
    {C::Intelligence, "Disable Image Playground", "allowImagePlayground", nullptr, false},
    {C::Intelligence, "Block external AI integrations", "allowExternalIntelligenceIntegrations",
     nullptr, false},
    {C::Privacy, "Stop sharing diagnostics", "allowDiagnosticSubmission", nullptr, false},
    {C::Privacy, "Turn off personalized ads", "allowApplePersonalizedAdvertising", nullptr, false},
    {C::Privacy, "Disable Spotlight web results", "allowSpotlightInternetResults", nullptr, false},
    {C::Apps, "Disable Mail summaries", "allowMailSummary", nullptr, false},
    {C::Apps, "Disable Mail smart replies", "allowMailSmartReplies", nullptr, false},
    {C::Apps, "Disable Safari summaries", "allowSafariSummary", nullptr, false},
    {C::Apps, "Disable Notes transcription summaries", "allowNotesTranscriptionSummary", nullptr,
     false},
    {C::Annoyances, "Skip the extension change warning", "FXEnableExtensionChangeWarning",
     "com.apple.finder", false},
    {C::Annoyances, "Stop creating .DS_Store on network drives", "DSDontWriteNetworkStores",
     "com.apple.desktopservices", true},
    {C::Annoyances, "Stop creating .DS_Store on USB drives", "DSDontWriteUSBStores",
     "com.apple.desktopservices", true},
    {C::Finder, "Show desktop icons", "CreateDesktop", "com.apple.finder", true},
    {C::Finder, "Show external disks on the desktop", "ShowExternalHardDrivesOnDesktop",
     "com.apple.finder", true},
    {C::Finder, "Show connected servers on the desktop", "ShowMountedServersOnDesktop",
     "com.apple.finder", true},
    {C::Finder, "Show file extensions", "AppleShowAllExtensions", "global", true},
    {C::Finder, "Show the path bar", "ShowPathbar", "com.apple.finder", true},
    {C::Finder, "Show the status bar", "ShowStatusBar", "com.apple.finder", true},
    {C::Finder, "Show hidden files", "AppleShowAllFiles", "com.apple.finder", true},
    {C::Dock, "Automatically hide the Dock", "autohide", "com.apple.dock", true},
    {C::Dock, "Minimize windows into the app icon", "minimize-to-application", "com.apple.dock",
     true},
    {C::Dock, "Turn off launch animations", "launchanim", "com.apple.dock", false},
    {C::Dock, "Keep Spaces in order", "mru-spaces", "com.apple.dock", false},
    {C::Dock, "Hide recent apps", "show-recents", "com.apple.dock", false},
    {C::Dock, "Reduce window animations", "NSAutomaticWindowAnimationsEnabled", "global", false},
    {C::Dock, "Expand save dialogs", "NSNavPanelExpandedStateForSaveMode", "global", true},
    {C::Typing, "Disable inline predictions", "NSAutomaticInlinePredictionEnabled", "global",
     false},
    {C::Typing, "Turn off autocorrect", "NSAutomaticSpellingCorrectionEnabled", "global", false},
    {C::Typing, "Use straight quotes", "NSAutomaticQuoteSubstitutionEnabled", "global", false},
    {C::Typing, "Turn off smart dashes", "NSAutomaticDashSubstitutionEnabled", "global", false},
    {C::Typing, "Disable automatic capitalization", "NSAutomaticCapitalizationEnabled", "global",
     false},
};

TEST(QuietAICatalogTest, TheCatalogueRowByRow)
{
    const QList<QuietTweak> &tweaks = QuietAICatalog::tweaks();
    // Must stop on a mismatch, since the loop below uses the same index for both lists.
    ASSERT_EQ(tweaks.size(), std::size(kCatalogue));
    for (qsizetype i = 0; i < tweaks.size(); ++i) {
        const Row &row = kCatalogue[i];
        const QuietTweak &tweak = tweaks[i];
        SCOPED_TRACE(row.title);
        EXPECT_EQ(tweak.category, row.category);
        EXPECT_EQ(tweak.title, QString::fromUtf8(row.title));
        EXPECT_EQ(tweak.key, QString::fromUtf8(row.key));
        // The key doubles as the id, which works only while no two rows share a key; the next test
        // checks that.
        EXPECT_EQ(tweak.id(), tweak.key);
        if (row.domain) {
            EXPECT_EQ(tweak.domain, QString::fromUtf8(row.domain));
        } else {
            EXPECT_FALSE(tweak.domain);
            // Restrictions are only ever turned off.
            EXPECT_FALSE(tweak.value);
        }
        EXPECT_EQ(tweak.value, row.value);
        // A row is a restriction exactly when its category is carried by the profile.
        EXPECT_EQ(tweak.isRestriction(), tweak.category.profile());
    }
    // Built once: the same list on every access.
    EXPECT_EQ(&QuietAICatalog::tweaks(), &tweaks);
}

TEST(QuietAICatalogTest, CountsPerKindAndCategoryAndUniqueKeys)
{
    int restrictions = 0;
    QMap<int, int> perCategory;
    QSet<QString> keys;
    for (const QuietTweak &tweak : QuietAICatalog::tweaks()) {
        restrictions += tweak.isRestriction() ? 1 : 0;
        // QMap keeps its keys sorted, so values() below gives the counts in the order of the
        // category's underlying value and not in the order the rows were met.
        ++perCategory[int(tweak.category.value())];
        keys.insert(tweak.key);
    }
    EXPECT_EQ(restrictions, 12);
    EXPECT_EQ(QuietAICatalog::tweaks().size() - restrictions, 22);
    // The counts add up to 34: 5 + 3 + 4 = 12 restrictions in the first three categories and 3 + 7
    // + 7 + 5 = 22 preferences in the other four.
    EXPECT_EQ(perCategory.values(), (QList<int>{5, 3, 4, 3, 7, 7, 5}));
    EXPECT_EQ(keys.size(), 34);
}

TEST(QuietAICatalogTest, CategoriesAndTheirCreators)
{
    // Listed in the order of allCases(), as the loop pairs them by index. The flag tells whether
    // the profile carries the category, which holds for the three that contain restrictions.
    const std::pair<const char *, bool> table[] = {
        {"Apple Intelligence", true},
        {"Privacy", true},
        {"Apple apps", true},
        {"Annoyances", false},
        {"Finder", false},
        {"Dock & windows", false},
        {"Typing", false},
    };
    const QList<QuietCategory> all = QuietCategory::allCases();
    ASSERT_EQ(all.size(), 7);
    for (qsizetype i = 0; i < all.size(); ++i) {
        EXPECT_EQ(all[i].rawValue(), QString::fromUtf8(table[i].first));
        EXPECT_EQ(all[i].id(), all[i].rawValue());
        EXPECT_EQ(all[i].profile(), table[i].second);
        EXPECT_EQ(QuietCategory::fromRawValue(all[i].rawValue()), all[i]);
    }
    // Near misses must give nothing: the match is on the whole text and on case, so Dock & Windows
    // fails where Dock & windows is accepted.
    for (const char *other : {"apps", "privacy", "Dock", "Dock & Windows", ""}) {
        EXPECT_FALSE(QuietCategory::fromRawValue(QString::fromUtf8(other))) << other;
    }
}

TEST(QuietAICatalogTest, PresetsAndTheirCreators)
{
    const QList<QuietPreset> all = QuietPreset::allCases();
    ASSERT_EQ(all.size(), 3);
    EXPECT_EQ(all[0], QuietPreset::Minimal);
    EXPECT_EQ(all[1], QuietPreset::Recommended);
    EXPECT_EQ(all[2], QuietPreset::Focus);
    // The raw value of Focus is Extreme, unlike the other two, whose raw values equal their names.
    // Code that reads a preset from text must use Extreme; Focus is refused below like an unknown
    // text.
    EXPECT_EQ(QuietPreset(QuietPreset::Focus).rawValue(), QStringLiteral("Extreme"));
    EXPECT_EQ(QuietPreset::fromRawValue(QStringLiteral("Extreme")), QuietPreset::Focus);
    EXPECT_EQ(QuietPreset::fromRawValue(QStringLiteral("Minimal")), QuietPreset::Minimal);
    EXPECT_EQ(QuietPreset::fromRawValue(QStringLiteral("Recommended")), QuietPreset::Recommended);
    for (const char *other : {"Focus", "focus", "extreme", "minimal", ""}) {
        EXPECT_FALSE(QuietPreset::fromRawValue(QString::fromUtf8(other))) << other;
    }
}

TEST(QuietAICatalogTest, PresetSets)
{
    // Counts the rows of each kind in a set. It walks the catalogue and not the set, so a key
    // without a row is counted in neither number.
    auto split = [](const QSet<QString> &keys) {
        int restrictions = 0, preferences = 0;
        for (const QuietTweak &tweak : QuietAICatalog::tweaks()) {
            if (keys.contains(tweak.key)) {
                (tweak.isRestriction() ? restrictions : preferences) += 1;
            }
        }
        return std::pair(restrictions, preferences);
    };
    EXPECT_EQ(QuietAICatalog::presetIDs(QuietPreset::Minimal),
              QSet<QString>{QStringLiteral("ShowPathbar")});
    const QSet<QString> recommended = QuietAICatalog::presetIDs(QuietPreset::Recommended);
    QSet<QString> expected;
    // The array counts from 0, hence the row - 1. Rows 2 to 7 are the six restrictions, and 14,
    // 19, 20 and 27 the four preferences, which gives the pair (6, 4) checked below.
    for (int row : {20, 19, 27, 14, 6, 7, 2, 3, 4, 5}) {
        expected.insert(QString::fromUtf8(kCatalogue[row - 1].key));
    }
    EXPECT_EQ(recommended, expected);
    EXPECT_EQ(split(recommended), std::pair(6, 4));
    const QSet<QString> focus = QuietAICatalog::presetIDs(QuietPreset::Focus);
    // Focus takes in the whole catalogue: 34 keys, made up of the 12 restrictions and the 22
    // preferences.
    EXPECT_EQ(focus.size(), 34);
    EXPECT_EQ(split(focus), std::pair(12, 22));

    // A fresh set each time: changing one leaves the next call whole.
    QSet<QString> changed = QuietAICatalog::presetIDs(QuietPreset::Focus);
    changed.clear();
    EXPECT_EQ(QuietAICatalog::presetIDs(QuietPreset::Focus), focus);
}

} // namespace
} // namespace kelvo
