/*
 * Finds out whether protected files can be opened, leads the user to the matching privacy
 * settings, and recognises permission errors by their wording. The disk check yields one of three
 * states, whose texts serve both for display and for finding the state again.
 */
#include "core/permissions/PermissionsHelper.h"

#include "platform/PrivacyGates.h"

#include <QUrl>

namespace kelvo::PermissionsHelper {
namespace {

QString paneAddress(const QString &pane, const QString &anchor)
{
    // The anchor is given without its prefix: "AllFiles" becomes "Privacy_AllFiles" in the query.
    return QStringLiteral("x-apple.systempreferences:") + pane + QStringLiteral("?Privacy_") +
           anchor;
}

bool openPane(Workspace &workspace, const QString &pane, const QString &anchor)
{
    const QUrl url(paneAddress(pane, anchor), QUrl::StrictMode);
    // An address that does not parse strictly counts as not opened, so openPrivacy() moves on to
    // its next pane.
    return url.isValid() && workspace.openUrl(url);
}

} // namespace

QString rawValue(DiskAccess access)
{
    switch (access) {
    case DiskAccess::Granted:
        return QStringLiteral("Granted");
    case DiskAccess::Denied:
        return QStringLiteral("Access blocked · If already enabled, quit and reopen Kelvo");
    case DiskAccess::Unknown:
        return QStringLiteral("Unknown · Verify in System Settings");
    }
    return QStringLiteral("Unknown · Verify in System Settings");
}

std::optional<DiskAccess> diskAccessFromRawValue(const QString &raw)
{
    // Matches the full display text, so rewording a state in rawValue() also changes what is
    // accepted here.
    for (DiskAccess access : {DiskAccess::Granted, DiskAccess::Denied, DiskAccess::Unknown}) {
        if (rawValue(access) == raw) {
            return access;
        }
    }
    return std::nullopt;
}

DiskAccess diskAccess()
{
    return PrivacyGates::fullDiskAccess() ? probeDiskAccess() : DiskAccess::Granted;
}

DiskAccess probeDiskAccess(const QString &home, FileSystem &fileSystem)
{
    // Remembers a refusal while the remaining items are still tried, as a later success outweighs
    // it. Refused, Failed, Opened gives Granted; Refused, Failed, Failed gives Denied; three times
    // Failed gives Unknown.
    bool refused = false;
    for (const QString &relative :
         {QStringLiteral("Library/Safari/History.db"), QStringLiteral("Library/Mail"),
          QStringLiteral("Library/Messages/chat.db")}) {
        switch (fileSystem.probeOpen(home + QLatin1Char('/') + relative)) {
        case FileSystem::OpenProbe::Opened:
            return DiskAccess::Granted;
        case FileSystem::OpenProbe::Refused:
            refused = true;
            break;
        case FileSystem::OpenProbe::Failed:
            break;
        }
    }
    return refused ? DiskAccess::Denied : DiskAccess::Unknown;
}

bool openPrivacy(const QString &anchor, Workspace &workspace)
{
    // The second pane is tried only when the first fails, because the operator stops at the first
    // success.
    return openPane(workspace, QStringLiteral("com.apple.preference.security"), anchor) ||
           openPane(workspace, QStringLiteral("com.apple.settings.PrivacySecurity.extension"),
                    anchor);
}

QString privacyAddress(const QString &anchor)
{
    return paneAddress(QStringLiteral("com.apple.preference.security"), anchor);
}

bool needsAppManagement(const QString &message)
{
    static const QString phrases[] = {
        QStringLiteral("app management"),         QStringLiteral("operation not permitted"),
        QStringLiteral("permission denied"),      QStringLiteral("don’t have permission"),
        QStringLiteral("do not have permission"),
    };
    for (const QString &phrase : phrases) {
        // A phrase may stand anywhere in the message and in any case, so "Error: Operation not
        // permitted" matches.
        if (message.contains(phrase, Qt::CaseInsensitive)) {
            return true;
        }
    }
    return false;
}

} // namespace kelvo::PermissionsHelper
