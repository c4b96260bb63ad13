#pragma once

#include <QDateTime>
#include <QObject>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <optional>

namespace kelvo {

// Kelvo's own release checker and notifier. This build has no release feed configured, so a
// check finds nothing: a silent check ends quietly, a manual one tells the user it could not
// check. Nothing is ever downloaded, so no release is staged and the banner stays empty.
class KelvoReleases : public QObject
{
    Q_OBJECT
public:
    static constexpr int kCheckIntervalMs = 6 * 60 * 60 * 1000;
    static constexpr const char *kCheckFailedMessage =
        "Couldn’t check for Kelvo updates. Try again later.";

    using Clock = std::function<QDateTime()>;
    // Shows one message to the user and returns when it was read (a modal alert).
    using Alert = std::function<void(const QString &message)>;

    static KelvoReleases &shared();

    // The maker's web host, a setting; the feed is "/downloads/release.json" on it.
    static constexpr const char *kHostKey = "kelvo.releases.host";
    static constexpr const char *kHostDefault = "https://kelvo.app";
    // The release feed's address; nothing when the host in effect is not an acceptable address.
    static std::optional<QUrl> feed();
    // The running build's "CFBundleVersion": the build number this build was configured with
    // (KELVO_BUILD); nothing when none was given.
    static std::optional<QString> bundleVersion();

    explicit KelvoReleases(Clock clock = {}, QObject *parent = nullptr);

    // Once per process: the periodic checks, the first at once, then every 6 hours.
    void start();
    bool started() const { return m_started; }

    // Returns at once; the check runs on the event loop. A check already running absorbs the
    // call, though a manual request still gets its answer when it ends.
    void check(bool manual);
    bool isChecking() const { return m_checking; }
    int checksStarted() const { return m_checksStarted; }

    // Set while a release is downloaded or installed; never in this build.
    QString stage() const { return {}; }

    // The build the user postponed with "Later"; the banner stays hidden for it.
    std::optional<int> dismissed() const { return m_dismissed; }
    void setDismissed(std::optional<int> build);

    // When the last check started; invalid before the first.
    QDateTime lastAttempt() const { return m_lastAttempt; }
    // A silent check from the window or on activation is due: more than 30 seconds have passed
    // since the last check started (or none has).
    bool silentCheckDue(const QDateTime &now) const;

    // Reopens the main window when none exists; the main window replaces it each time it
    // appears.
    std::function<void()> openWindow;

    void setAlert(Alert alert) { m_alert = std::move(alert); }

signals:
    void changed();

private:
    void finishCheck();
    QDateTime now() const;

    Clock m_clock;
    Alert m_alert;
    QTimer m_timer;
    bool m_started = false;
    bool m_checking = false;
    bool m_manualPending = false;
    int m_checksStarted = 0;
    std::optional<int> m_dismissed;
    QDateTime m_lastAttempt;
};

} // namespace kelvo
