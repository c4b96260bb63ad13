#pragma once

#include "core/models/WebsiteRelease.h"
#include "core/services/AppUpdateInstaller.h"
#include "platform/ContinuousTimer.h"

#include <QByteArray>
#include <QDateTime>
#include <QNetworkAccessManager>
#include <QObject>
#include <QUrl>

#include <chrono>
#include <functional>
#include <optional>

namespace kelvo {

class NotificationCenter;

// Kelvo's own release checker and notifier: asks the maker's release feed at start, then every
// 6 hours and when asked, publishes a newer release (kept across launches), announces each
// release once as a desktop notice, and answers a manual check with an alert. It also holds
// the state of the self-update. GUI thread only.
class KelvoReleases : public QObject
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kLoopInterval = std::chrono::hours(6);
    static constexpr int kFeedTimeoutMs = 12000;
    static constexpr qsizetype kFeedLimit = 16384;

    // The maker's web host, a setting; the feed and the disk image lie under it.
    static constexpr const char *kHostKey = "kelvo.releases.host";
    static constexpr const char *kHostDefault = "https://kelvo.app";
    static constexpr const char *kFeedPath = "/downloads/release.json";
    static constexpr const char *kImagePath = "/downloads/Kelvo.dmg";
    // The failure text the banner shows is cut to this many characters.
    static constexpr int kFailureLength = 180;

    static constexpr const char *kNoticeID = "kelvo.release";
    static constexpr const char *kCacheKey = "kelvo.availableRelease";
    static constexpr const char *kLastNoticeKey = "kelvo.lastUpdateNotice";

    static constexpr const char *kCheckFailedMessage =
        "Couldn’t check for Kelvo updates. Try again later.";
    static constexpr const char *kNoticeBody = "Open Kelvo to download the update.";
    static constexpr const char *kNoticeFailedLog =
        "Kelvo could not schedule the update notification.";
    static constexpr const char *kDownloadButton = "Download Update";
    static constexpr const char *kLaterButton = "Later";

    using Clock = std::function<QDateTime()>;
    // Shows the message in a modal alert and returns the choice: with a download on offer the
    // buttons are "Download Update" then "Later" (true for the first), else "OK" alone (false).
    using Alert = std::function<bool(const QString &message, bool offersDownload)>;

    struct Environment
    {
        Clock clock;
        // The shared centre when not set.
        NotificationCenter *notifications = nullptr;
        std::chrono::milliseconds loopInterval = kLoopInterval;
        // The self-update's installer step and the application's exit; the real ones when not
        // set.
        std::function<QFuture<void>(const WebsiteRelease &, AppUpdateInstaller::Report)> update;
        std::function<void()> quit;
    };

    static KelvoReleases &shared();

    explicit KelvoReleases(Clock clock = {}, QObject *parent = nullptr);
    explicit KelvoReleases(Environment environment, QObject *parent = nullptr);

    // The release feed: the maker's host (setting) + "/downloads/release.json"; nothing when
    // the host in effect is not an acceptable web address (every check fails then).
    static std::optional<QUrl> feed();
    // The maker's host with the path; nothing like feed().
    static std::optional<QUrl> makerUrl(const QString &path);
    // Another default for the maker's address (test processes point it at a closed loopback
    // port, so no test reaches the maker); an empty text restores the real one.
    static void setMakerAddressDefaultForTesting(const QString &address);

    // The running Kelvo's "CFBundleShortVersionString" (else empty) and its "CFBundleVersion"
    // as a number (else 0), read afresh each time.
    static QString installedVersion();
    static qint64 installedBuild();
    // The running Kelvo's "CFBundleVersion" as written (the CMake setting KELVO_BUILD here);
    // nothing when it has none.
    static std::optional<QString> bundleVersion();

    // Once per process: restores a cached newer release and starts the check loop (a check
    // right away, then one every 6 hours on the continuous clock).
    void start();
    bool started() const { return m_started; }

    // Returns at once. While a self-update runs it starts nothing (a manual request brings the
    // window forward instead); a check already running takes a manual request along and
    // answers it when it ends.
    void check(bool manual);
    bool isChecking() const { return m_running; }
    int checksStarted() const { return m_checksStarted; }

    // Brings the main window forward (or has one opened), shows the banner again and starts
    // a silent check.
    void reveal();
    // Starts the self-update of the available release unless one runs: brings the window
    // forward, publishes the steps, quits once the new copy runs, or keeps the failure's text.
    void download();

    // The self-update's step text (while set no check starts), its progress from 0 to 1 and
    // the text of the last failed attempt.
    const std::optional<QString> &stage() const { return m_stage; }
    const std::optional<double> &fraction() const { return m_fraction; }
    const std::optional<QString> &failure() const { return m_failure; }

    // The newer release last found, or nothing.
    const std::optional<WebsiteRelease> &available() const { return m_available; }

    // The build the user postponed with "Later"; the banner stays hidden for it.
    std::optional<qint64> dismissed() const { return m_dismissed; }
    void setDismissed(std::optional<qint64> build);

    // When the last check started; invalid before the first.
    QDateTime lastAttempt() const { return m_lastAttempt; }
    // A silent check from the window or on activation is due: more than 30 seconds have passed
    // since the last check started (or none has).
    bool silentCheckDue(const QDateTime &now) const;

    // Opens a new main window; the main window replaces it each time it appears.
    std::function<void()> openWindow;

    void setAlert(Alert alert) { m_alert = std::move(alert); }

signals:
    void changed();

private:
    enum class Outcome { Failed, Newer, NotNewer };

    void loopTurn();
    void runFeedCheck();
    void finishFeedCheck(Outcome outcome, const std::optional<WebsiteRelease> &release,
                         const QByteArray &bytes);
    void notify(const WebsiteRelease &release);
    void postNotice(const WebsiteRelease &release);
    void endNotifying(bool failed);
    NotificationCenter &notifications() const;
    QDateTime now() const;

    Environment m_environment;
    Alert m_alert;
    QNetworkAccessManager m_network;
    ContinuousTimer m_loop;

    std::optional<QString> m_stage;
    std::optional<double> m_fraction;
    std::optional<QString> m_failure;
    std::optional<WebsiteRelease> m_available;
    bool m_running = false;
    bool m_manualRequested = false;
    bool m_started = false;
    std::optional<qint64> m_dismissed;
    QDateTime m_lastAttempt;
    bool m_notifying = false;
    int m_checksStarted = 0;
    // Counts self-update attempts, so a late report of an ended one changes nothing.
    int m_attempt = 0;
};

} // namespace kelvo
