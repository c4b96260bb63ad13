/*
 * Holds the fixed table of tweaks and the key sets that the presets select from it. Two small
 * helpers build the two kinds of row, and the finished table is created once and shared by
 * reference. A tweak's key is its identity: presets are sets of keys, and other code matches rows
 * by key, so keys must stay unique and spelled alike in both places.
 */
#include "core/services/QuietAICatalog.h"

namespace kelvo::QuietAICatalog {
namespace {

// A restriction row has no domain, and its value is false: the keys are worded as permissions, so
// false is what withdraws the feature.
QuietTweak restriction(QuietCategory category, const char *title, const char *key)
{
    return {category, QString::fromUtf8(title), QString::fromUtf8(key), std::nullopt, false};
}

// A preference row names the domain its key belongs to and the value that brings about what the
// title says.
QuietTweak preference(QuietCategory category, const char *title, const char *key,
                      const char *domain, bool value)
{
    return {category, QString::fromUtf8(title), QString::fromUtf8(key), QString::fromUtf8(domain),
            value};
}

// The value follows the sense of the key, not that of the title. "Stop creating .DS_Store on USB
// drives" holds true because its key is worded as not writing, while "Hide recent apps" holds
// false because its key is worded as showing. Check both when adding a row.
QList<QuietTweak> build()
{
    using C = QuietCategory;
    const char *finder = "com.apple.finder";
    const char *desktop = "com.apple.desktopservices";
    const char *dock = "com.apple.dock";
    const char *global = "global";
    // The order of these rows is the order callers see, and QuietEngine::profile() lists its
    // titles in it, so moving a row changes the generated text.
    return {
        restriction(C::Intelligence, "Turn off Siri", "allowAssistant"),
        restriction(C::Intelligence, "Disable Writing Tools", "allowWritingTools"),
        restriction(C::Intelligence, "Disable Genmoji", "allowGenmoji"),
        restriction(C::Intelligence, "Disable Image Playground", "allowImagePlayground"),
        restriction(C::Intelligence, "Block external AI integrations",
                    "allowExternalIntelligenceIntegrations"),
        restriction(C::Privacy, "Stop sharing diagnostics", "allowDiagnosticSubmission"),
        restriction(C::Privacy, "Turn off personalized ads", "allowApplePersonalizedAdvertising"),
        restriction(C::Privacy, "Disable Spotlight web results", "allowSpotlightInternetResults"),
        restriction(C::Apps, "Disable Mail summaries", "allowMailSummary"),
        restriction(C::Apps, "Disable Mail smart replies", "allowMailSmartReplies"),
        restriction(C::Apps, "Disable Safari summaries", "allowSafariSummary"),
        restriction(C::Apps, "Disable Notes transcription summaries",
                    "allowNotesTranscriptionSummary"),
        preference(C::Annoyances, "Skip the extension change warning",
                   "FXEnableExtensionChangeWarning", finder, false),
        preference(C::Annoyances, "Stop creating .DS_Store on network drives",
                   "DSDontWriteNetworkStores", desktop, true),
        preference(C::Annoyances, "Stop creating .DS_Store on USB drives", "DSDontWriteUSBStores",
                   desktop, true),
        preference(C::Finder, "Show desktop icons", "CreateDesktop", finder, true),
        preference(C::Finder, "Show external disks on the desktop",
                   "ShowExternalHardDrivesOnDesktop", finder, true),
        preference(C::Finder, "Show connected servers on the desktop",
                   "ShowMountedServersOnDesktop", finder, true),
        preference(C::Finder, "Show file extensions", "AppleShowAllExtensions", global, true),
        preference(C::Finder, "Show the path bar", "ShowPathbar", finder, true),
        preference(C::Finder, "Show the status bar", "ShowStatusBar", finder, true),
        preference(C::Finder, "Show hidden files", "AppleShowAllFiles", finder, true),
        preference(C::Dock, "Automatically hide the Dock", "autohide", dock, true),
        preference(C::Dock, "Minimize windows into the app icon", "minimize-to-application", dock,
                   true),
        preference(C::Dock, "Turn off launch animations", "launchanim", dock, false),
        preference(C::Dock, "Keep Spaces in order", "mru-spaces", dock, false),
        preference(C::Dock, "Hide recent apps", "show-recents", dock, false),
        preference(C::Dock, "Reduce window animations", "NSAutomaticWindowAnimationsEnabled",
                   global, false),
        preference(C::Dock, "Expand save dialogs", "NSNavPanelExpandedStateForSaveMode", global,
                   true),
        preference(C::Typing, "Disable inline predictions", "NSAutomaticInlinePredictionEnabled",
                   global, false),
        preference(C::Typing, "Turn off autocorrect", "NSAutomaticSpellingCorrectionEnabled",
                   global, false),
        preference(C::Typing, "Use straight quotes", "NSAutomaticQuoteSubstitutionEnabled", global,
                   false),
        preference(C::Typing, "Turn off smart dashes", "NSAutomaticDashSubstitutionEnabled", global,
                   false),
        preference(C::Typing, "Disable automatic capitalization",
                   "NSAutomaticCapitalizationEnabled", global, false),
    };
}

} // namespace

const QList<QuietTweak> &tweaks()
{
    // A function-local static is initialised once even when several threads call first, and the
    // returned reference stays valid until the program ends its statics.
    static const QList<QuietTweak> catalogue = build();
    return catalogue;
}

QSet<QString> presetIDs(QuietPreset preset)
{
    switch (preset.value()) {
    case QuietPreset::Minimal:
        // This preset holds no restriction, so QuietEngine::matchingPreset() can never return it:
        // it gives up on an empty choice before comparing.
        return {QStringLiteral("ShowPathbar")};
    case QuietPreset::Recommended:
        // Four preferences and six restrictions, spelled out by hand. When a key is renamed in the
        // table it must be renamed here as well: a key without a row raises no error, it simply
        // matches no tweak.
        return {QStringLiteral("ShowPathbar"),
                QStringLiteral("AppleShowAllExtensions"),
                QStringLiteral("show-recents"),
                QStringLiteral("DSDontWriteNetworkStores"),
                QStringLiteral("allowDiagnosticSubmission"),
                QStringLiteral("allowApplePersonalizedAdvertising"),
                QStringLiteral("allowWritingTools"),
                QStringLiteral("allowGenmoji"),
                QStringLiteral("allowImagePlayground"),
                QStringLiteral("allowExternalIntelligenceIntegrations")};
    case QuietPreset::Focus:
        // Leaves the switch to reach the code below, which selects the whole table. Any preset
        // value without a case of its own would end up there too and select everything, so a new
        // preset needs its own case.
        break;
    }
    // Collected from the table rather than listed, so a new row joins this preset by itself. At
    // present that makes 34 keys, the 12 restrictions and the 22 preferences.
    QSet<QString> all;
    for (const QuietTweak &tweak : tweaks()) {
        all.insert(tweak.key);
    }
    return all;
}

} // namespace kelvo::QuietAICatalog
