#pragma once

#include "core/models/CleanPlan.h"
#include "platform/ItemIdentity.h"

#include <QFuture>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace kelvo {

// The Sweep screen's state and actions: the engine's clean preview, its review, the
// all-or-nothing full clean after a re-check, and in AI-only mode the move of verified AI
// caches and logs to the Trash. Lives on the GUI thread; held by std::shared_ptr, and every
// piece of work in flight holds it too, so a clean finishes (and is logged) after its screen
// is gone.
class SweepViewModel : public QObject, public std::enable_shared_from_this<SweepViewModel>
{
    Q_OBJECT

public:
    // A warning alert to put to the user; "Cancel" comes first, the confirming button second.
    struct Confirmation
    {
        QString message;
        QString informativeText;
        QStringList buttons;
        QStringList paths; // listed one per line under the text (AI clean-up only)
    };
    // Answers true only for the confirming (second) button.
    using Confirm = std::function<bool(const Confirmation &)>;

    static std::shared_ptr<SweepViewModel> create(Confirm confirm = {});
    ~SweepViewModel() override;

    void setConfirm(Confirm confirm) { m_confirm = std::move(confirm); }

    const std::optional<CleanPlan> &plan() const { return m_plan; }
    // The plan the user reviewed, while its full clean re-checks and runs (the plan under
    // review is gone by then); only for showing what is being cleaned.
    const std::optional<CleanPlan> &cleaningPlan() const { return m_cleaningPlan; }
    bool isScanning() const { return m_isScanning; }
    bool isCleaning() const { return m_isCleaning; }
    std::optional<double> progress() const { return m_progress; }
    const QString &status() const { return m_status; }
    // The screen's own reports (the stale-installer moves) go to the status line too.
    void setStatus(const QString &status);
    bool aiOnly() const { return m_aiOnly; }
    void setAIOnly(bool aiOnly);
    bool showPaths() const { return m_showPaths; }
    void setShowPaths(bool showPaths);
    const std::optional<QString> &error() const { return m_error; }
    // The engine that produced the plan under review.
    const std::optional<QString> &previewEngine() const { return m_previewEngine; }

    // Builds a new preview. The future finishes when the scan has ended (at once when busy).
    QFuture<void> scan();
    // The primary action: the full clean, or in AI-only mode the AI clean-up.
    QFuture<void> clean();
    // Drops the plan under review ("Back"); the engine that made it stays remembered.
    void dropPlan();
    // Flips the selection of the plan row with the same id.
    void toggle(const CleanPlanItem &item);

    bool canSweep() const;
    QList<CleanPlanItem> visibleItems() const;
    qint64 reclaimBytes() const;

    // The paths of the selected visible rows, row by row, in each row's own order.
    QStringList selectedPaths() const;
    // The identity of a path the AI clean-up may move; nothing otherwise.
    static std::optional<ItemIdentity> aiIdentity(const QString &path);

    // The engine's clean-list file under the home folder.
    static QString cleanListPath();

signals:
    void changed();

private:
    struct PlanRead
    {
        CleanPlan plan;
        QString engine; // the executable the dry run really ran
    };

    explicit SweepViewModel(Confirm confirm);

    QFuture<PlanRead> readPlan();
    QFuture<void> cleanAI();
    void finishScan(quint64 revision, const PlanRead &read);
    void failScan(quint64 revision, const QString &text);
    void finishClean();
    void failClean(const QString &text, bool keepStatus);
    bool confirm(const Confirmation &question) const;

    std::optional<CleanPlan> m_plan;
    std::optional<CleanPlan> m_cleaningPlan;
    bool m_isScanning = false;
    bool m_isCleaning = false;
    std::optional<double> m_progress;
    QString m_status;
    bool m_aiOnly = false;
    bool m_showPaths = false;
    std::optional<QString> m_error;

    std::optional<QString> m_previewEngine;
    quint64 m_scanRevision = 0;
    Confirm m_confirm;
};

} // namespace kelvo
