#pragma once

#include "core/models/StatusSnapshot.h"
#include "core/permissions/PermissionsHelper.h"
#include "features/doctor/DoctorSection.h"
#include "platform/FileSystemSpace.h"
#include "platform/HostInfo.h"

#include <QByteArray>
#include <QDateTime>
#include <QFuture>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

namespace kelvo {

class AppState;

// The Doctor's health report: six titled sections describing the machine, its live state,
// Kelvo's permissions, set-up, security and runtime. probe() gathers the facts (one sampler
// reading and three engine runs, one after the other) and publishes all six at once;
// refreshPermissions() rebuilds the Permissions section alone. GUI thread; held by
// std::shared_ptr, and a check in flight holds it too, so a check always ends.
class DoctorViewModel : public QObject, public std::enable_shared_from_this<DoctorViewModel>
{
    Q_OBJECT

public:
    // Every value that cannot be known (U+2014).
    static inline const QString kMissing = QStringLiteral("—");
    static inline const QString kPermissionsTitle = QStringLiteral("Permissions");
    static inline const QString kGranted = QStringLiteral("Granted");

    // One screen as the system lists it: its frame in device-independent pixels, its pixel ratio.
    struct Screen
    {
        QRectF frame;
        qreal scale = 1;
    };

    // What a check learnt of the engine; the texts start as the placeholder.
    struct EngineFacts
    {
        bool found = false;
        QString version = kMissing;
        QString sip = kMissing;
        QString commandCheck = kMissing;
        QString sessions = kMissing;
    };

    // What the report reads outside itself; each one left empty is the real one.
    struct Services
    {
        // Off the GUI thread: the lookup can take up to two minutes.
        std::function<QFuture<std::optional<QString>>()> resolveEngine;
        // One engine run, 8 s, both streams.
        std::function<QFuture<QString>(const QString &engine, const QStringList &arguments)>
            runEngine;
        // "history" "--json", looking the engine up itself.
        std::function<QFuture<QString>()> history;
        // A kernel value's bytes by its name, as the kernel hands them over.
        std::function<std::optional<QByteArray>(const QString &name)> kernelValue;
        std::function<std::optional<FileSystemSpace>(const QString &path)> fileSystemSpace;
        std::function<QList<Screen>()> screens;
        std::function<QString()> localeName;
        std::function<PermissionsHelper::DiskAccess()> diskAccess;
        std::function<bool()> accessibilityTrusted;
        // Syncs the weather service's location authorisation with the system's.
        std::function<void()> weatherReturnCheck;
        std::function<std::optional<QVariant>(const QString &name)> entitlement;
        std::function<bool()> keepScreenOn;
        std::function<bool()> wifiLowLatency;
        std::function<std::optional<QUrl>()> feed;
        std::function<std::optional<QString>()> bundleVersion;
        std::function<QDateTime()> now;
        std::optional<HostInfo> host;
    };

    // Empty report, not busy, never checked; starts nothing.
    static std::shared_ptr<DoctorViewModel> create(AppState &state);
    static std::shared_ptr<DoctorViewModel> create(AppState &state, Services services);

    // Empty before the first check ends, then always the six sections in order.
    const QList<DoctorSection> &sections() const { return m_sections; }
    bool busy() const { return m_busy; }
    // When the last check ended.
    const std::optional<QDateTime> &checked() const { return m_checked; }
    // The report as plain text, from the sections as they are now.
    QString report() const { return report(m_sections); }

    // The check; the future finishes when it has ended (at once while one runs). It runs to its
    // end even when nobody holds the model any more.
    QFuture<void> probe();
    // Rebuilds the Permissions section; replaces it only when a value changed. Nothing before
    // the first check has ended.
    void refreshPermissions();

    // The section builders of a check.
    DoctorSection environment(const std::optional<StatusSnapshot> &snapshot) const;
    DoctorSection system(const std::optional<StatusSnapshot> &snapshot) const;
    // Runs the weather service's return check first.
    DoctorSection permissionSection();
    DoctorSection configuration(const EngineFacts &facts) const;
    DoctorSection security(const EngineFacts &facts) const;
    DoctorSection runtime(const EngineFacts &facts) const;
    // "Rosetta · x86_64" under translation, else "Native · " and the build's architecture.
    QString execution() const;
    // "Yes", "No", or the placeholder when the system cannot be asked.
    QString sandbox() const;
    // A kernel value as text: nothing when unknown or of size 0 or 1; cut at the first zero byte.
    std::optional<QString> sys(const QString &name) const;

    // The present, non-empty parts joined; the placeholder when none is left.
    static QString join(const QList<std::optional<QString>> &parts, const QString &separator);
    static std::optional<QString> kernelText(const std::optional<QByteArray> &bytes);
    // Upper-case titles over "label: value" rows, one empty line between sections.
    static QString report(const QList<DoctorSection> &sections);
    // The version text and the SIP text from the engine's "--version" output.
    static void readVersionOutput(const QString &output, EngineFacts &facts);
    // The number of "sessions" in the engine's history answer, or the placeholder.
    static QString sessionCount(const QString &history);
    // 0 "Not requested", 1 "Restricted", 2 "Denied or Location Services off", 3 "Granted",
    // anything else "Unknown".
    static QString locationText(int authorization);

signals:
    void changed();

private:
    struct Check;

    DoctorViewModel(AppState &state, Services services);

    void collectSnapshot(const std::shared_ptr<Check> &check);
    void runVersion(const std::shared_ptr<Check> &check);
    void runHelp(const std::shared_ptr<Check> &check);
    void runHistory(const std::shared_ptr<Check> &check);
    void finishIfDone(const std::shared_ptr<Check> &check);
    QString temperatureText(const std::optional<StatusSnapshot> &snapshot) const;
    QString operationLogState() const;
    QDateTime now() const;

    AppState &m_state;
    // A check may outlive the state it was made for (tests make their own); it then ends
    // without building a report.
    QPointer<AppState> m_alive;
    Services m_services;
    HostInfo m_host;

    QList<DoctorSection> m_sections;
    bool m_busy = false;
    std::optional<QDateTime> m_checked;
};

} // namespace kelvo
