#pragma once

#include "core/services/QuietPreset.h"
#include "core/services/QuietTweak.h"
#include "core/services/QuietTweaks.h"
#include "platform/FileSystem.h"

#include <QFuture>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace kelvo {

class OperationLogStore;

// The one object behind the Optimize screen: the chosen tweaks, the list an apply would use,
// and Apply and Restore: the confirmation, the preference writes with their undo record, the
// configuration profile for the chosen restrictions (a signed resource when they equal a
// preset's, else generated), handing it to the system, the way to Device Management, the
// status line and the log entry. Lives on the GUI thread for the life of the app; nothing of
// it is saved.
class QuietController : public QObject
{
    Q_OBJECT

public:
    static inline const QString kInitialStatus = QStringLiteral(
        "Review your choices before applying. Install the optional profile in System Settings.");
    static inline const QString kCountSuffix =
        QStringLiteral(" preferences changed. Sign out and back in to refresh affected apps.");
    static inline const QString kRestoredNote =
        QStringLiteral(" Remove profiles separately in Device Management.");
    static inline const QString kProfileOpenedNote = QStringLiteral(
        " Click OK, then double-click Kelvo Quiet in Device Management and choose Install.");
    static inline const QString kNoPaneStatus =
        QStringLiteral("Open System Settings → General → Device Management and double-click "
                       "Kelvo Quiet to review it.");
    static inline const QString kStoppedPrefix = QStringLiteral("Stopped. ");
    static inline const QString kStoppedSuffix =
        QStringLiteral(" Some changes may have applied. Use Restore to recover saved preferences.");
    static inline const QString kLogKind = QStringLiteral("Optimize");
    static inline const QString kProfileFileName = QStringLiteral("Kelvo-Quiet.mobileconfig");
    // The device-management pane, newer identifier first.
    static inline const QStringList kDeviceManagementPanes = {
        QStringLiteral("com.apple.Profiles-Settings.extension"),
        QStringLiteral("com.apple.preferences.configurationprofiles")};

    // The warning alert put to the user: "Cancel" first, "Continue" second.
    struct Question
    {
        QString message;
        QString informativeText;
        QStringList buttons;
    };
    // True only for the second button.
    using Confirm = std::function<bool(const Question &)>;
    // Calls `done` on the GUI thread after the pause, unless `context` is gone first.
    using Pause = std::function<void(QObject *context, std::function<void()> done)>;

    struct Services
    {
        std::function<OperationLogStore &()> operationLog;
        FileSystem *fileSystem = nullptr;
        // One second on a monotonic clock, through a timer: the GUI thread never waits.
        Pause pause;
    };
    static Services sharedServices();

    // The app's controller: the ten recommended keys chosen, the profile included, preferences
    // through the system's store with the undo record in Kelvo's folder.
    static QuietController &shared();

    explicit QuietController(QuietTweaks storage, Services services = sharedServices(),
                             QObject *parent = nullptr);

    const QSet<QString> &selected() const { return m_selected; }
    void setSelected(const QSet<QString> &keys);
    // Adds or removes one key.
    void setChosen(const QString &key, bool chosen);
    const QString &status() const { return m_status; }
    bool busy() const { return m_busy; }
    QuietTweaks &storage() { return m_storage; }
    bool includeProfile() const { return m_includeProfile; }
    void setIncludeProfile(bool include);

    // The chosen catalogue rows in catalogue order; restrictions only while the profile is
    // included.
    QList<QuietTweak> items() const;
    // Whether a restriction is chosen, included or not.
    bool selectedRestrictions() const;

    // Asks while a screen is there to answer; without one every question is declined.
    void setConfirm(Confirm confirm) { m_confirm = std::move(confirm); }

    // Opens System Settings at Device Management, else says in the status where to go.
    void openDeviceManagement();
    // Applies the current items, or restores (undo). The future finishes when the run is over,
    // at once when busy, cancelled or there is nothing to apply.
    QFuture<void> perform(bool undo);

    // "Kelvo-Quiet.mobileconfig" beside the undo record.
    QString profilePath() const;

    // The alert of a run, as perform() would ask it.
    static Question question(bool undo, const QList<QuietTweak> &items);

signals:
    void changed();

private:
    void setStatus(const QString &status);
    void setBusy(bool busy);
    QByteArray signedProfile(QuietPreset preset) const;
    void log(const QString &summary);

    QSet<QString> m_selected;
    QString m_status = kInitialStatus;
    bool m_busy = false;
    QuietTweaks m_storage;
    bool m_includeProfile = true;
    Services m_services;
    Confirm m_confirm;
};

} // namespace kelvo
