#pragma once

#include "core/models/OptimizeTask.h"

#include <QFuture>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace kelvo {

// The engine's maintenance behind the Tune screen and the Optimize screen's review sheet:
// the preview ("optimize" "--dry-run") as rows, report, system and summary lines and a status,
// and the real run after a confirmation and a fresh preview equal to the reviewed one, followed
// by a new preview and a "tune" entry in the operation log. Every screen or sheet has its own.
// Lives on the GUI thread; held by std::shared_ptr, and work in flight holds it too, so a
// confirmed run finishes (and is logged) after its screen is gone.
class TuneViewModel : public QObject, public std::enable_shared_from_this<TuneViewModel>
{
    Q_OBJECT

public:
    static inline const QString kInitialStatus =
        QStringLiteral("Dry-run maintenance tasks before applying.");
    static inline const QString kChecking = QStringLiteral("Checking this Mac…");
    static inline const QString kNoPlan = QStringLiteral("No recognized maintenance plan.");
    static inline const QString kVerifying = QStringLiteral("Checking the reviewed plan…");
    static inline const QString kTasksChanged = QStringLiteral("Tasks changed. Preview again.");
    static inline const QString kRunning = QStringLiteral("Running maintenance…");
    static inline const QString kFinished = QStringLiteral("Tune finished. ");
    static inline const QString kLogKind = QStringLiteral("tune");

    // The warning alert before the run; "Cancel" first, "Continue" second.
    struct Confirmation
    {
        QString message;
        QString informativeText;
        QStringList buttons;
    };
    // Answers true only for the second button.
    using Confirm = std::function<bool(const Confirmation &)>;
    static Confirmation runConfirmation();

    static std::shared_ptr<TuneViewModel> create(Confirm confirm = {});
    ~TuneViewModel() override;

    void setConfirm(Confirm confirm) { m_confirm = std::move(confirm); }

    const QList<OptimizeTask> &tasks() const { return m_tasks; }
    const QString &status() const { return m_status; }
    bool busy() const { return m_busy; }
    // The engine's output without terminal codes.
    const QString &log() const { return m_log; }
    const QString &system() const { return m_system; }
    const QString &summary() const { return m_summary; }
    // The executable that produced the preview on show, while that preview may be run.
    const std::optional<QString> &engine() const { return m_engine; }
    bool canApply() const;

    // Previews the maintenance; the future finishes when it has ended (at once while busy).
    QFuture<void> scan();
    // Confirms, checks the plan again, runs it, previews again and logs.
    QFuture<void> apply();

    // "N planned · N done · N skipped · N blocked".
    static QString counts(const QList<OptimizeTask> &tasks);
    static QStringList reviewKeys(const QList<OptimizeTask> &tasks);

    // The first "⚙" line and the first "Would apply" line of a preview's log, trimmed; empty
    // when there is none.
    struct PreviewLines
    {
        QString system;
        QString summary;
    };
    static PreviewLines previewLines(const QString &log);

signals:
    void changed();

private:
    explicit TuneViewModel(Confirm confirm);

    QFuture<void> preview();
    void finishRun(const QString &text);

    QList<OptimizeTask> m_tasks;
    QString m_status = kInitialStatus;
    bool m_busy = false;
    QString m_log;
    QString m_system;
    QString m_summary;
    std::optional<QString> m_engine;
    Confirm m_confirm;
};

} // namespace kelvo
