#pragma once

#include "core/safety/TrashMover.h"

#include <QList>
#include <QString>

#include <optional>

namespace kelvo {

// A disk image or installer package left in Downloads or on the Desktop.
struct StaleInstaller
{
    QString path;
    // Taken when the installer was listed, so a later move can prove the file is still the one
    // the user saw. Nothing when the guarded move would not accept it (a hidden name, a link,
    // a package folder), which no later move can change.
    std::optional<TrashMover::Identity> identity;

    QString fileName() const;

    friend bool operator==(const StaleInstaller &, const StaleInstaller &) = default;
};

namespace InstallerScanner {

// The accepted name extensions, compared in lower case.
const QStringList &extensions();

// Whether the name's extension (after its last dot, the leading dot of a hidden name aside)
// is one of the accepted ones in any case.
bool hasInstallerExtension(const QString &fileName);

// The direct entries of ~/Downloads, then of ~/Desktop, whose extension is "dmg" or "pkg":
// files and folders alike, hidden ones included, sorted by name within each folder. A folder
// that cannot be listed adds nothing. Never fails.
QList<StaleInstaller> findStaleInstallers();

// Moves the installer to the Trash through the guarded move, only while the item at its path
// is still the one listed.
bool moveToTrash(const StaleInstaller &installer);

} // namespace InstallerScanner
} // namespace kelvo
