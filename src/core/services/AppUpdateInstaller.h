#pragma once

#include "core/cli/CLIExecutor.h"
#include "core/models/AppUpdateItem.h"
#include "core/models/WebsiteRelease.h"

#include <QException>
#include <QFuture>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QUrl>

#include <functional>
#include <optional>

// The installer of app updates: downloads a container (disk image or zip archive), stages the
// one app bundle it holds, verifies it against the installed app and swaps the two bundles in
// one atomic rename. Nothing installed is touched before the swap. Used for other apps'
// updates (no checksum) and for Kelvo's own self-update (checksum from the release feed,
// container signature and assessment).
//
// The blocking forms (…Sync) are for code that already runs on a pool thread and chains the
// steps; the QFuture forms run them on the userInitiated pool. launchReplacement lives on the
// GUI thread.
namespace kelvo::AppUpdateInstaller {

// The installer's own refusals, each one fixed sentence for the user. Failures of the system
// (SystemError), the network (TransferError) and the child-process runner (CLIError,
// LaunchError) pass through as themselves.
class Failure : public QException
{
public:
    explicit Failure(const QString &errorDescription);

    const QString &errorDescription() const { return m_description; }
    const char *what() const noexcept override { return m_what.constData(); }

    void raise() const override { throw *this; }
    Failure *clone() const override { return new Failure(*this); }

private:
    QString m_description;
    QByteArray m_what;
};

inline constexpr const char *kDownloadUnavailable = "Download unavailable. Try again later.";
inline constexpr const char *kChecksumMismatch =
    "Download checksum mismatch. Check for updates again.";
inline constexpr const char *kCannotIdentifyInstaller = "Cannot identify mounted installer.";
inline constexpr const char *kUnexpectedVolumeLayout = "Unexpected installer volume layout.";
inline constexpr const char *kDownloadMismatch =
    "The download did not match the expected app and version.";
inline constexpr const char *kCannotConfirmPublisher = "Cannot confirm original publisher.";
inline constexpr const char *kRequiresSystemPrefix = "Requires macOS ";
inline constexpr const char *kCannotReplace =
    "macOS couldn’t replace this app. Check App Management access and write permissions.";
// "Unexpected installer layout (N app bundles)."
QString unexpectedLayout(qsizetype bundles);

// What the disk-image tool's attach output names: every absolute "mount-point" anywhere in it,
// in document order and once each (all of them are detached when a later step fails), and the
// mount points of its "system-entities" when that is an array of dictionaries.
struct AttachedVolumes
{
    QStringList named;
    std::optional<QStringList> entities;
};
AttachedVolumes attachedVolumes(const QVariant &root);
inline constexpr const char *kNoSupportedInstaller = "No supported installer for this app.";
inline constexpr const char *kAppOrVersionChanged = "App or version changed. Check again.";
inline constexpr const char *kQuitTheApp = "Quit the app and retry. No files changed.";
inline constexpr const char *kChangedDuringDownload = "App changed during download.";

// Stage texts of prepare, in order.
inline constexpr const char *kDownloading = "Downloading";
inline constexpr const char *kCheckingDownload = "Checking download";
inline constexpr const char *kPreparingUpdate = "Preparing update";
inline constexpr const char *kVerifyingPublisher = "Verifying publisher and version";
// Stage texts of install.
inline constexpr const char *kUpdatingWithHomebrew = "Updating with Homebrew";
inline constexpr const char *kInstalling = "Installing";
inline constexpr double kHomebrewUpgradeSeconds = 1200;

// Kelvo's own update.
inline constexpr const char *kMoveKelvo =
    "Move Kelvo to a writable Applications folder and open it there.";
inline constexpr const char *kKelvoChanged = "Kelvo changed. Restart and check again.";
inline constexpr const char *kUnexpectedKelvoBuild =
    "Unexpected Kelvo build. Check for updates again.";
inline constexpr const char *kRelaunchFailedRestored =
    "Couldn’t relaunch. Your previous copy was restored.";
inline constexpr const char *kRestartFailedPrefix = "Restart failed. Previous Kelvo saved at ";
inline constexpr const char *kDownloadingKelvo = "Downloading Kelvo";
inline constexpr const char *kInstallingKelvo = "Installing Kelvo";
inline constexpr const char *kRelaunchingKelvo = "Relaunching Kelvo";

// A stage text and the step's progress from 0 to 1 (nothing: not measurable). Called on the
// installer's thread; each call returns before the step goes on, so a receiver that updates
// the interface posts to the GUI thread (in order) and returns.
using Report = std::function<void(const QString &stage, std::optional<double> fraction)>;

// The maker's code-signing team identifier, a build setting (KELVO_TEAM_IDENTIFIER). Only ten
// capital letters and digits are used; anything else fails the container check closed.
QString teamIdentifier();
void setTeamIdentifierForTesting(const std::optional<QString> &identifier);

// Downloads the container at `url` into the existing working folder (the caller makes and
// removes it) as "release.dmg" (path extension exactly "dmg") or "release.zip", checks it
// (with a checksum: SHA-256, no redirect at all, the maker's signature and assessment), opens
// it and stages its one app bundle as "Update.app", whose path it returns. Reports
// "Downloading" (0 first, then every 100 ms), "Checking download" (checksum only), "Preparing
// update" and "Verifying publisher and version". No disk image it attached stays attached,
// whatever fails; the working folder keeps what was made.
QString prepareSync(const QUrl &url, const QString &folder, const std::optional<QString> &checksum,
                    const Report &report);
QFuture<QString> prepare(const QUrl &url, const QString &folder,
                         const std::optional<QString> &checksum, Report report);

// SHA-256 of the file as 64 lower-case hexadecimal digits, read 1 MiB at a time so a container
// of any size needs one chunk of memory. Throws SystemError when it cannot be read.
QString sha256(const QString &path);

// Detaches the disk image mounted at the path ("hdiutil detach", 45 s); the runner's error.
void detachSync(const QString &mountPoint);
QFuture<void> detach(const QString &mountPoint);

// Proves the staged bundle is the installed app (same identifier, the publisher's designated
// requirement), at `version`, accepted for execution and able to run on this system. The
// first failed check throws; nothing is changed.
void verifySync(const QString &staged, const QString &installed, const QString &version);
QFuture<void> verify(const QString &staged, const QString &installed, const QString &version);

// Exchanges the two bundles in one atomic rename (on the caller's thread). Any refusal throws
// the App Management failure with both bundles where they were.
void swap(const QString &first, const QString &second);

// GUI thread: starts the bundle at the path (compared unchanged with the started instance's
// resolved bundle path) as a new instance and waits up to 15 s, without blocking the event
// loop, until it has finished launching. CLIError::cancelled when the instance is this
// process, another bundle, quits, or does not finish in time (it is asked to terminate then);
// the workspace's own failure passes through. Cancelling the future ends the wait.
QFuture<void> launchReplacement(const QString &bundle);

// Whether Kelvo may download and install the website update itself: an https address with a
// host and neither user nor port, `latest` in its path, on a listed vendor download host (or
// the chatgpt host), ending in exactly "dmg" or "zip" (any ending on the host listed for
// "visual-studio-code").
bool direct(const AppUpdateItem &item);

// Installs one update of another app. A Homebrew item runs `brew upgrade --cask|--formula
// <name>` (1,200 s, Homebrew's environment) after its checks ("Cancelled." when one fails);
// only its name reaches the command line, as one argument. A website item is installed only
// when it is a direct download and the installed app is still exactly the one it describes,
// not running before or after the download; it is downloaded into a replacement folder beside
// the installed bundle, verified against it and swapped in, and the folder (with the previous
// version) is removed on every exit once made. Nothing is relaunched. `adminEnv` is not read.
void installSync(const AppUpdateItem &item, const std::optional<CLIExecutor::Environment> &adminEnv,
                 const Report &report);
QFuture<void> install(const AppUpdateItem &item,
                      const std::optional<CLIExecutor::Environment> &adminEnv, Report report);

// GUI thread. Replaces the running Kelvo with the release and starts the new copy: the
// running bundle must be a writable ".app" that is not translocated or on another volume, and
// still the one running, with the release newer than it. The maker's disk image (maker's
// address + "/downloads/Kelvo.dmg") is staged in a replacement folder beside the bundle with
// the release's checksum, verified, its build checked, and swapped in; "Installing Kelvo" and
// "Relaunching Kelvo" (at 1) are reported. When the new copy does not start the old one is
// swapped back. The folder goes on every exit but one: when even the swap back fails, the
// previous copy stays in it and the failure names its path. Finishing normally means the new
// copy runs and the caller quits. `report` is called on the installer's thread until the swap.
QFuture<void> updateKelvo(const WebsiteRelease &release, Report report);

} // namespace kelvo::AppUpdateInstaller
