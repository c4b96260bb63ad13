/*
 * Works out what a choice of tweaks means for the configuration profile: whether its restrictions
 * equal those of a preset, and the profile's XML itself. Both functions look only at restrictions
 * and compare by key against the catalogue, so preference rows in the argument do no harm. Nothing
 * is kept between calls.
 */
#include "core/services/QuietEngine.h"

#include "core/services/QuietAICatalog.h"
#include "platform/FoundationError.h"
#include "platform/PropertyList.h"

#include <QSet>
#include <QVariantMap>

namespace kelvo::QuietEngine {
namespace {

QSet<QString> restrictionKeys(const QList<QuietTweak> &tweaks)
{
    QSet<QString> keys;
    for (const QuietTweak &tweak : tweaks) {
        if (tweak.isRestriction()) {
            keys.insert(tweak.key);
        }
    }
    return keys;
}

} // namespace

std::optional<QuietPreset> matchingPreset(const QList<QuietTweak> &tweaks)
{
    // As a set, the choice is free of order and duplicates, so only its membership matters in the
    // comparison.
    const QSet<QString> chosen = restrictionKeys(tweaks);
    if (chosen.isEmpty()) {
        return std::nullopt;
    }
    const QSet<QString> restrictions = restrictionKeys(QuietAICatalog::tweaks());
    for (const QuietPreset preset : QuietPreset::allCases()) {
        // Presets mix both kinds of tweak, so their preferences are removed first. The six
        // restrictions of Recommended match it; adding "allowAssistant" makes seven, which fits
        // neither its six nor the twelve of Focus. The intersection alters only the fresh set
        // returned by presetIDs().
        if (QuietAICatalog::presetIDs(preset).intersect(restrictions) == chosen) {
            return preset;
        }
    }
    return std::nullopt;
}

QByteArray profile(const QList<QuietTweak> &tweaks)
{
    QVariantMap payload{
        {QStringLiteral("PayloadType"), QStringLiteral("com.apple.applicationaccess")},
        {QStringLiteral("PayloadVersion"), qint64(1)},
        {QStringLiteral("PayloadIdentifier"), QStringLiteral("app.kelvo.mac.quiet.restrictions")},
        {QStringLiteral("PayloadUUID"), QStringLiteral("65F2606B-8C6C-4420-BAB6-63533EDC665D")},
        {QStringLiteral("PayloadDisplayName"), QStringLiteral("Kelvo restrictions")},
    };
    QSet<QString> given;
    for (const QuietTweak &tweak : tweaks) {
        given.insert(tweak.key);
    }
    QStringList titles;
    // Walks the catalogue instead of the argument, so titles come out in catalogue order, a
    // repeated tweak counts once and an unknown key is ignored.
    for (const QuietTweak &row : QuietAICatalog::tweaks()) {
        if (row.isRestriction() && given.contains(row.key)) {
            payload.insert(row.key, false);
            titles << row.title;
        }
    }
    if (titles.isEmpty()) {
        throw FoundationError(FoundationError::FileWriteInvalidFileName);
    }
    // Identifiers and UUIDs are constants, so every generated profile has the same identity
    // whatever was chosen; macOS uses the identifier to replace an installed profile instead of
    // adding a second.
    const QVariantMap profile{
        {QStringLiteral("PayloadContent"), QVariantList{payload}},
        {QStringLiteral("PayloadType"), QStringLiteral("Configuration")},
        {QStringLiteral("PayloadVersion"), qint64(1)},
        {QStringLiteral("PayloadIdentifier"), QStringLiteral("app.kelvo.mac.quiet")},
        {QStringLiteral("PayloadUUID"), QStringLiteral("5FCBDB65-461E-4378-B6DE-F44D71A32576")},
        {QStringLiteral("PayloadRemovalDisallowed"), false},
        {QStringLiteral("PayloadDisplayName"), QStringLiteral("Kelvo Quiet")},
        {QStringLiteral("PayloadDescription"), titles.join(QLatin1Char('\n'))},
    };
    const std::optional<QByteArray> bytes = PropertyList::toXml(profile);
    if (!bytes) {
        throw FoundationError(FoundationError::FileWriteUnknown);
    }
    return *bytes;
}

} // namespace kelvo::QuietEngine
