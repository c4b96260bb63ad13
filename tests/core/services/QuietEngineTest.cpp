/*
 * Checks how a selection of catalogue rows is matched to a preset and turned into a configuration
 * profile. Both look only at the restrictions in the selection: preferences are passed over, and
 * order and repeats make no difference. The tests parse the profile bytes back as a property list
 * and compare the result with a map put together here from the catalogue. A selection without a
 * known restriction must throw instead of giving an empty profile.
 */
#include "core/services/QuietEngine.h"

#include "core/services/QuietAICatalog.h"
#include "platform/FoundationError.h"
#include "platform/PropertyList.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace kelvo {
namespace {

// Catalogue rows by their 1-based number.
QList<QuietTweak> rows(std::initializer_list<int> numbers)
{
    QList<QuietTweak> list;
    for (int number : numbers) {
        // A number outside 1 to 34 breaks the precondition of at().
        list << QuietAICatalog::tweaks().at(number - 1);
    }
    return list;
}

// Pass the rows in catalogue order, since the titles go into the description in the order given
// here, while the real profile follows the catalogue.
QVariantMap expectedProfile(const QList<int> &restrictionRows)
{
    QVariantMap payload{
        {QStringLiteral("PayloadType"), QStringLiteral("com.apple.applicationaccess")},
        {QStringLiteral("PayloadVersion"), qint64(1)},
        {QStringLiteral("PayloadIdentifier"), QStringLiteral("app.kelvo.mac.quiet.restrictions")},
        {QStringLiteral("PayloadUUID"), QStringLiteral("65F2606B-8C6C-4420-BAB6-63533EDC665D")},
        {QStringLiteral("PayloadDisplayName"), QStringLiteral("Kelvo restrictions")},
    };
    QStringList titles;
    for (int number : restrictionRows) {
        const QuietTweak &row = QuietAICatalog::tweaks().at(number - 1);
        payload.insert(row.key, false);
        titles << row.title;
    }
    return {
        {QStringLiteral("PayloadContent"), QVariantList{payload}},
        {QStringLiteral("PayloadType"), QStringLiteral("Configuration")},
        {QStringLiteral("PayloadVersion"), qint64(1)},
        {QStringLiteral("PayloadIdentifier"), QStringLiteral("app.kelvo.mac.quiet")},
        {QStringLiteral("PayloadUUID"), QStringLiteral("5FCBDB65-461E-4378-B6DE-F44D71A32576")},
        {QStringLiteral("PayloadRemovalDisallowed"), false},
        {QStringLiteral("PayloadDisplayName"), QStringLiteral("Kelvo Quiet")},
        {QStringLiteral("PayloadDescription"), titles.join(QLatin1Char('\n'))},
    };
}

// A failed parse gives an empty map, which then fails the caller's comparison as well. ASSERT_TRUE
// cannot be used here, as it returns without a value.
QVariantMap parsedProfile(const QByteArray &bytes)
{
    const std::optional<PropertyList::Document> document = PropertyList::parse(bytes);
    EXPECT_TRUE(document);
    if (!document) {
        return {};
    }
    EXPECT_EQ(document->format, PropertyList::Format::Xml);
    return document->root.toMap();
}

struct Case
{
    const char *name;
    QList<QuietTweak> tweaks;
    std::optional<QuietPreset> preset;
    QList<int> profileRows; // empty: the profile fails
};

TEST(QuietEngineTest, PresetMatchAndProfileForEachSelection)
{
    // Has no domain, like the catalogue's restrictions, but no row there holds its key, so on its
    // own it must not produce a profile.
    const QuietTweak unknownRestriction{QuietCategory::Privacy, QStringLiteral("Something"),
                                        QStringLiteral("allowSomething"), std::nullopt, false};
    // A preset matches only when the selected restrictions equal the preset's own. Rows 2 to 7 are
    // those of Recommended: adding the preferences 14 and 20 keeps the match, while adding row 1
    // ends it, as seven restrictions equal neither its six nor the twelve of Focus. Rows 5, 1, 5
    // give a profile with 1 and 5, each once.
    const Case cases[] = {
        {"nothing", {}, std::nullopt, {}},
        {"preferences only", rows({13, 19, 20, 34}), std::nullopt, {}},
        {"the recommended six",
         rows({2, 3, 4, 5, 6, 7}),
         QuietPreset::Recommended,
         {2, 3, 4, 5, 6, 7}},
        {"the six in another order with preferences",
         rows({20, 7, 5, 14, 3, 6, 2, 4}),
         QuietPreset::Recommended,
         {2, 3, 4, 5, 6, 7}},
        {"the six and Siri", rows({1, 2, 3, 4, 5, 6, 7}), std::nullopt, {1, 2, 3, 4, 5, 6, 7}},
        {"all twelve",
         rows({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}),
         QuietPreset::Focus,
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
        {"the whole catalogue",
         QuietAICatalog::tweaks(),
         QuietPreset::Focus,
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
        {"in catalogue order, once", rows({5, 1, 5}), std::nullopt, {1, 5}},
        {"Spotlight alone", rows({8}), std::nullopt, {8}},
        {"an unknown restriction alone", {unknownRestriction}, std::nullopt, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(QuietEngine::matchingPreset(c.tweaks), c.preset);
        if (c.profileRows.isEmpty()) {
            try {
                QuietEngine::profile(c.tweaks);
                ADD_FAILURE() << "no profile expected";
            } catch (const FoundationError &error) {
                EXPECT_EQ(error.code(), FoundationError::FileWriteInvalidFileName);
            }
            continue;
        }
        const QByteArray bytes = QuietEngine::profile(c.tweaks);
        EXPECT_TRUE(bytes.startsWith("<?xml version=\"1.0\""));
        EXPECT_TRUE(bytes.contains("<plist version=\"1.0\">"));
        EXPECT_EQ(parsedProfile(bytes), expectedProfile(c.profileRows));
    }
}

TEST(QuietEngineTest, SpotlightAlonePayloadHasSixEntries)
{
    // Row 8 adds one entry to the five fixed ones, which makes six; the outer map has eight.
    const QVariantMap profile = parsedProfile(QuietEngine::profile(rows({8})));
    const QVariantList content = profile.value(QStringLiteral("PayloadContent")).toList();
    ASSERT_EQ(content.size(), 1);
    const QVariantMap payload = content.first().toMap();
    EXPECT_EQ(payload.size(), 6);
    EXPECT_EQ(payload.value(QStringLiteral("allowSpotlightInternetResults")), QVariant(false));
    EXPECT_EQ(profile.size(), 8);
}

TEST(QuietEngineTest, DescriptionFollowsTheCatalogueNotTheList)
{
    // Rows 5 and 1 are given backwards, yet the title of row 1 must come first.
    const QVariantMap profile = parsedProfile(QuietEngine::profile(rows({5, 1})));
    EXPECT_EQ(profile.value(QStringLiteral("PayloadDescription")).toString(),
              QStringLiteral("Turn off Siri\nBlock external AI integrations"));
}

TEST(QuietEngineTest, MinimalNeverMatches)
{
    // The minimal preset holds no restriction, so no choice of restrictions equals it.
    for (const QuietTweak &tweak : QuietAICatalog::tweaks()) {
        // Each row is tried alone. ShowPathbar, the one key in Minimal, is among them and must
        // give no match to it either.
        EXPECT_NE(QuietEngine::matchingPreset({tweak}), QuietPreset::Minimal)
            << tweak.key.toStdString();
    }
}

} // namespace
} // namespace kelvo
