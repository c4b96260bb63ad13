/*
 * Holds the state of the sweep tab and runs its work: building a preview plan, then carrying out a
 * full clean or moving selected AI paths to Trash. Work runs as chains of futures whose steps
 * return to the model's thread, and each chain holds a shared pointer, so the model outlives a
 * view that goes away. m_isScanning and m_isCleaning keep scans and cleans from overlapping within
 * one model, while a process-wide flag does so for dry runs. A full clean needs a preview first,
 * since it repeats the dry run and goes ahead if engine and items still match.
 */
#include "features/sweep/SweepViewModel.h"

#include "core/Concurrency.h"
#include "core/cli/CLIError.h"
#include "core/cli/FailureText.h"
#include "core/cli/MoleCLI.h"
#include "core/cli/MolePathResolver.h"
#include "core/models/CleanParsers.h"
#include "core/safety/AICachePaths.h"
#include "core/safety/OperationLogStore.h"
#include "platform/FileProbe.h"

#include <QDir>
#include <QLocale>
#include <QPromise>
#include <QStringDecoder>

#include <atomic>
#include <exception>

namespace kelvo {
namespace {

const QString kPreviewChanged = QStringLiteral("Preview changed. Scan again before cleaning.");

// The clean-list file is read whole; anything larger is not a list the engine wrote.
constexpr qint64 kMaxCleanListBytes = 64 * 1024 * 1024;

// One dry-run preview at a time across every model: a model made when the user comes back
// to the tab must not overlap an earlier model's dry run.
std::atomic<bool> s_previewBusy{false};

// Holds the preview slot; gives it back on every way out, a cancelled run included.
class PreviewSlot
{
public:
    ~PreviewSlot() { release(); }
    void release()
    {
        // Gives the slot back once, however often it is called. Without this flag, a run that had
        // released early would release again when destroyed and free the slot that a later run had
        // taken meanwhile.
        if (!m_released.exchange(true)) {
            s_previewBusy = false;
        }
    }

private:
    std::atomic<bool> m_released{false};
};

// The re-check found another engine or another plan than the reviewed one.
class PreviewChanged : public QException
{
public:
    // QException needs raise() and clone() in each subclass to carry the exact type through a
    // future; without them the handler in clean() that catches PreviewChanged would not match.
    void raise() const override { throw *this; }
    PreviewChanged *clone() const override { return new PreviewChanged(*this); }
};

template <typename T> QFuture<T> failed(const QException &failure)
{
    QPromise<T> promise;
    promise.start();
    promise.setException(failure);
    // Finishing is required: a promise destroyed unfinished cancels its future, and the caller
    // would see a cancellation in place of this exception.
    promise.finish();
    return promise.future();
}

QFuture<void> done()
{
    QPromise<void> promise;
    promise.start();
    promise.finish();
    return promise.future();
}

// File number and modification time: a file the dry run wrote or rewrote has a new one.
QString cleanListIdentity(const FileStatus &status)
{
    // Shortest form that still gives back the same number, with ".0" added to whole seconds: file
    // number 42 with time 1700000000 becomes "42-1700000000.0", and with half a second more
    // "42-1700000000.5".
    QString time = QString::number(status.modifiedTime(), 'f', QLocale::FloatingPointShortest);
    if (!time.contains(QLatin1Char('.'))) {
        time += QStringLiteral(".0");
    }
    return QString::number(status.inode) + QLatin1Char('-') + time;
}

// Refuses the whole text on a malformed byte, so a path with replacement characters in it never
// reaches the parser.
std::optional<QString> utf8Text(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder.decode(bytes);
    if (decoder.hasError()) {
        return std::nullopt;
    }
    return text;
}

// Lets a plan go on the utility pool: one of hundreds of thousands of paths takes the GUI
// thread tens of milliseconds to free.
void release(std::optional<CleanPlan> &plan)
{
    if (plan) {
        pools::utility()->start([old = std::move(*plan)] { Q_UNUSED(old); });
        // A moved-from optional still counts as holding a value, so it has to be emptied for later
        // checks of the plan to see that it is gone.
        plan.reset();
    }
}

} // namespace

// Models live in a shared_ptr because scan() and clean() call shared_from_this(), which throws
// without one.
std::shared_ptr<SweepViewModel> SweepViewModel::create(Confirm confirm)
{
    return std::shared_ptr<SweepViewModel>(new SweepViewModel(std::move(confirm)));
}

SweepViewModel::SweepViewModel(Confirm confirm)
    : m_status(QStringLiteral("Preview reclaimable caches before anything leaves.")),
      m_confirm(std::move(confirm))
{
}

SweepViewModel::~SweepViewModel() = default;

QString SweepViewModel::cleanListPath()
{
    return QDir::homePath() + QStringLiteral("/.config/mole/clean-list.txt");
}

void SweepViewModel::setAIOnly(bool aiOnly)
{
    if (m_aiOnly != aiOnly) {
        m_aiOnly = aiOnly;
        emit changed();
    }
}

void SweepViewModel::setShowPaths(bool showPaths)
{
    if (m_showPaths != showPaths) {
        m_showPaths = showPaths;
        emit changed();
    }
}

void SweepViewModel::setStatus(const QString &status)
{
    if (m_status != status) {
        m_status = status;
        emit changed();
    }
}

void SweepViewModel::dropPlan()
{
    if (m_plan) {
        release(m_plan);
        emit changed();
    }
}

// The rows the user can act on: none without a plan, and under the AI filter just the AI rows. The
// selection sums, the selected paths and the AI check of canSweep() build on this, so hidden rows
// do not count there.
QList<CleanPlanItem> SweepViewModel::visibleItems() const
{
    if (!m_plan) {
        return {};
    }
    if (!m_aiOnly) {
        return m_plan->items;
    }
    QList<CleanPlanItem> items;
    for (const CleanPlanItem &item : m_plan->items) {
        if (item.isAI) {
            items.append(item);
        }
    }
    return items;
}

qint64 SweepViewModel::reclaimBytes() const
{
    QList<CleanPlanItem> selected;
    for (const CleanPlanItem &item : visibleItems()) {
        if (item.selected) {
            selected.append(item);
        }
    }
    return CleanPlan::sumBytes(selected);
}

QStringList SweepViewModel::selectedPaths() const
{
    QStringList paths;
    for (const CleanPlanItem &item : visibleItems()) {
        if (item.selected) {
            paths += item.paths;
        }
    }
    return paths;
}

std::optional<ItemIdentity> SweepViewModel::aiIdentity(const QString &path)
{
    return AICachePaths::identity(path, QDir::homePath());
}

// A full sweep leaves the decision to the plan. In AI mode each selected row needs at least one
// path, and each path must yield an identity; a single miss blocks the sweep. With nothing
// selected the answer is no as well.
bool SweepViewModel::canSweep() const
{
    if (m_isCleaning || m_isScanning || !m_plan || !m_previewEngine) {
        return false;
    }
    if (!m_aiOnly) {
        return m_plan->allowsFullSweep(false);
    }
    bool any = false;
    for (const CleanPlanItem &item : visibleItems()) {
        if (!item.selected) {
            continue;
        }
        any = true;
        if (item.paths.isEmpty()) {
            return false;
        }
        for (const QString &path : item.paths) {
            if (!aiIdentity(path)) {
                return false;
            }
        }
    }
    return any;
}

// Works on the plan's own row, found by id, because the caller passes a copy. The first match is
// flipped and the total summed again over the selected rows of the whole plan, including those the
// AI filter hides. An unknown id changes nothing and emits nothing.
void SweepViewModel::toggle(const CleanPlanItem &item)
{
    if (!m_plan) {
        return;
    }
    const QString id = item.id();
    for (CleanPlanItem &row : m_plan->items) {
        if (row.id() != id) {
            continue;
        }
        row.selected = !row.selected;
        QList<CleanPlanItem> selected;
        for (const CleanPlanItem &each : m_plan->items) {
            if (each.selected) {
                selected.append(each);
            }
        }
        m_plan->totalBytes = CleanPlan::sumBytes(selected);
        emit changed();
        return;
    }
}

// Without a handler the answer is no, so a model whose screen is gone cannot begin a clean that
// needs consent.
bool SweepViewModel::confirm(const Confirmation &question) const
{
    return m_confirm && m_confirm(question);
}

QFuture<SweepViewModel::PlanRead> SweepViewModel::readPlan()
{
    if (s_previewBusy.exchange(true)) {
        return failed<PlanRead>(
            CLIError::adminRequired(QStringLiteral("Another preview is running.")));
    }
    // Shared, so the copy held by the continuation keeps the slot taken after this function
    // returns, and gives it back if the continuation is destroyed without running.
    auto slot = std::make_shared<PreviewSlot>();
    const QString listPath = cleanListPath();
    // Read before the dry run starts, so that afterwards an old list can be told from one this run
    // wrote. It stays empty if there was no list.
    std::optional<QString> before;
    if (const auto status = FileProbe::regularFileStatus(listPath)) {
        before = cleanListIdentity(*status);
    }
    // The list and the dry run are read and parsed on the utility pool: a large clean list
    // takes a while, and only the finished plan comes back to the GUI thread.
    return MoleCLI::cleanDryRunWithEngine().then(
        pools::utility(), [slot, listPath, before](QFuture<MoleCLI::EngineOutput> finished) {
            slot->release();
            // A failure goes on from here. Taken, not copied: the dry run's text is compacted
            // into the plan's raw text in its own buffer.
            MoleCLI::EngineOutput run = finished.takeResult();
            // Opened once without following a link: the identity checked and the text parsed
            // are those of one and the same file.
            const std::optional<OpenedFile> list =
                FileProbe::readRegularFile(listPath, kMaxCleanListBytes);
            // A list with the same identity as before was left by an earlier run and is ignored;
            // one that appeared during this run is accepted.
            if (list && (!before || *before != cleanListIdentity(list->status))) {
                if (const std::optional<QString> text = utf8Text(list->contents)) {
                    if (std::optional<CleanPlan> plan = CleanParsers::manifest(*text, run.output)) {
                        return PlanRead{std::move(*plan), run.engine};
                    }
                }
            }
            // Reached when the list is absent, unchanged, not valid UTF-8 or not accepted by the
            // manifest parser. The plan then comes from the dry run's printed output alone.
            return PlanRead{CleanParsers::parseDryRun(std::move(run.output)), run.engine};
        });
}

// Starts a new preview and returns at once. If work is already under way it gives back a finished
// future and changes nothing. Failures end up in m_error, not in the returned future.
QFuture<void> SweepViewModel::scan()
{
    if (m_isCleaning || m_isScanning) {
        return done();
    }
    release(m_plan);
    m_previewEngine.reset();
    m_isScanning = true;
    m_error.reset();
    m_status = QStringLiteral("Building dry-run plan…");
    emit changed();

    // Each scan takes a new number, and a result that comes back with an older one is discarded.
    const quint64 revision = ++m_scanRevision;
    auto self = shared_from_this();
    return MolePathResolver::resolveAsync()
        .then(this,
              [self](std::optional<QString> engine) {
                  if (!engine) {
                      throw CLIError::moleNotFound();
                  }
                  // This step returns a future of its own; unwrap() flattens the two, so the next
                  // step receives the plan or the failure.
                  return self->readPlan();
              })
        .unwrap()
        .then(this,
              [self, revision](QFuture<PlanRead> finished) {
                  // Taking the future rather than its value lets this step run after a failure
                  // too. result() then rethrows what an earlier step threw, such as the missing
                  // engine.
                  try {
                      self->finishScan(revision, finished.result());
                  } catch (...) {
                      self->failScan(revision, describeFailure(std::current_exception()));
                  }
              })
        .onCanceled(this, [self, revision] {
            // A cancelled chain skips the step above, so without this handler m_isScanning would
            // stay set and block later scans.
            self->failScan(revision, CLIError::cancelled().errorDescription());
        });
}

void SweepViewModel::finishScan(quint64 revision, const PlanRead &read)
{
    if (revision != m_scanRevision) {
        return;
    }
    // Kept beside the plan because clean() later compares the engine it resolves with the one that
    // made this preview.
    m_previewEngine = read.engine;
    m_plan = read.plan;
    bool unmeasured = false;
    for (const CleanPlanItem &item : read.plan.items) {
        unmeasured = unmeasured || !item.measured;
    }
    if (read.plan.items.isEmpty()) {
        m_status = QStringLiteral("No recognized cleanup items. Sweep disabled.");
    } else if (unmeasured) {
        m_status = QStringLiteral("Estimate excludes unmeasured items.");
    } else {
        m_status = QStringLiteral("Preview ready · Estimated sizes");
    }
    m_isScanning = false;
    emit changed();
}

// The old plan went when the scan started, so after this the view goes back to the landing and
// shows the error there.
void SweepViewModel::failScan(quint64 revision, const QString &text)
{
    if (revision != m_scanRevision) {
        return;
    }
    m_error = text;
    m_status = text;
    m_isScanning = false;
    emit changed();
}

QFuture<void> SweepViewModel::clean()
{
    if (!canSweep()) {
        return done();
    }
    if (m_aiOnly) {
        return cleanAI();
    }
    // Copies, because the members are cleared below while later steps still compare against them.
    // canSweep() has made sure that both hold a value.
    const CleanPlan reviewed = *m_plan;
    const QString reviewedEngine = *m_previewEngine;

    // Set before asking: the alert runs an event loop, and the flag makes a scan or a second clean
    // started from it return at once.
    m_isCleaning = true;
    emit changed();
    const bool proceed = confirm(
        {QStringLiteral("Run full cleanup?"),
         QStringLiteral("Kelvo will rescan and permanently delete eligible items across all "
                        "categories. The list may change. Protected items may be skipped."),
         {QStringLiteral("Cancel"), QStringLiteral("Continue")},
         {}});
    if (!proceed) {
        m_isCleaning = false;
        m_progress.reset();
        emit changed();
        return done();
    }

    // From here the re-read plan is only compared, never shown; the screen keeps showing the
    // reviewed one.
    m_cleaningPlan = reviewed;
    release(m_plan);
    m_previewEngine.reset();
    m_status = QStringLiteral("Checking the preview again…");
    emit changed();

    auto self = shared_from_this();
    return MolePathResolver::resolveAsync()
        .then(this,
              [self, reviewedEngine](std::optional<QString> engine) {
                  if (!engine) {
                      throw CLIError::moleNotFound();
                  }
                  // Checked before the dry run, so a changed engine is not even started.
                  if (*engine != reviewedEngine) {
                      throw PreviewChanged();
                  }
                  return self->readPlan();
              })
        .unwrap()
        .then(this,
              [self, reviewed, reviewedEngine](const PlanRead &read) {
                  // The engine that ran this dry run must be the reviewed one, too.
                  if (read.engine != reviewedEngine || read.plan.items != reviewed.items) {
                      // An item more, fewer or different stops the chain here, before
                      // cleanExecute(), so the deletion is never begun on a plan the user has not
                      // seen.
                      throw PreviewChanged();
                  }
                  self->m_status = QStringLiteral("Running full cleanup…");
                  emit self->changed();
                  return MoleCLI::cleanExecute(reviewedEngine);
              })
        .unwrap()
        .then(this,
              [self](QFuture<QString> finished) {
                  try {
                      finished.waitForFinished();
                      (void)finished.result();
                      self->finishClean();
                  } catch (const PreviewChanged &) {
                      // The status keeps its last text and m_error carries the message, which the
                      // view shows in preference to the status.
                      self->failClean(kPreviewChanged, true);
                  } catch (...) {
                      self->failClean(describeFailure(std::current_exception()), false);
                  }
              })
        .onCanceled(this,
                    [self] { self->failClean(CLIError::cancelled().errorDescription(), false); });
}

void SweepViewModel::finishClean()
{
    // SweepView::refresh() looks for the opening words of this text to show it on the landing.
    m_status = QStringLiteral("Sweep finished. Scan again to review remaining items.");
    OperationLogStore::shared().log(QStringLiteral("sweep"),
                                    QStringLiteral("Full cleanup completed"));
    m_cleaningPlan.reset();
    m_isCleaning = false;
    m_progress.reset();
    emit changed();
}

// Ends a full clean that did not complete. Both plans are gone by now, so a new scan is needed
// before another attempt.
void SweepViewModel::failClean(const QString &text, bool keepStatus)
{
    m_error = text;
    if (!keepStatus) {
        m_status = text;
    }
    m_cleaningPlan.reset();
    m_isCleaning = false;
    m_progress.reset();
    emit changed();
}

QFuture<void> SweepViewModel::cleanAI()
{
    const QStringList paths = selectedPaths();
    if (paths.isEmpty()) {
        return done();
    }
    // Taken before the alert opens and in the same order as the paths, so index i in both lists
    // means the same file during the move. One path without an identity ends the call before
    // anything has moved.
    QList<ItemIdentity> identities;
    for (const QString &path : paths) {
        const std::optional<ItemIdentity> identity = aiIdentity(path);
        if (!identity) {
            return done();
        }
        identities.append(*identity);
    }

    m_isCleaning = true;
    emit changed();
    const bool proceed =
        confirm({QStringLiteral("Move selected AI caches and logs to Trash?"),
                 QStringLiteral("Review all %1 paths before continuing.").arg(paths.size()),
                 {QStringLiteral("Cancel"), QStringLiteral("Move to Trash")},
                 paths});
    // Declining leaves the plan and its selection as they were, unlike a confirmed clean, which
    // ends in a new scan.
    if (!proceed) {
        m_isCleaning = false;
        emit changed();
        return done();
    }

    qsizetype moved = 0;
    for (qsizetype i = 0; i < paths.size(); ++i) {
        // Checked again by the move itself: a path replaced since the alert is skipped.
        if (AICachePaths::moveToTrash(paths.at(i), QDir::homePath(), identities.at(i))) {
            ++moved;
        }
    }
    const QString summary = QStringLiteral("Moved %1 of %2 AI cache and log paths to Trash.")
                                .arg(moved)
                                .arg(paths.size());
    OperationLogStore::shared().log(QStringLiteral("AI Cleanup"), summary);

    // The scan refuses to start while a clean is under way.
    m_isCleaning = false;
    emit changed();
    auto self = shared_from_this();
    // scan() overwrites the status, so the summary is carried along and put in front of the scan's
    // outcome: "Moved 3 of 4 AI cache and log paths to Trash. Preview ready · Estimated sizes".
    // This also runs after a failed scan, as scan() handles its own failures.
    return scan().then(this, [self, summary] {
        self->m_status = summary + QLatin1Char(' ') + self->m_status;
        self->m_isCleaning = false;
        emit self->changed();
    });
}

} // namespace kelvo
