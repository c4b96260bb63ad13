/*
 * Runs the engine's maintenance as a chain of futures: a dry run becomes the plan on show, and a
 * confirmed plan is executed only after a second dry run has matched it. Engine output is parsed
 * on the utility pool, while state changes and signals stay on the view model's thread. The
 * remembered engine path doubles as permission to run, and a single busy flag keeps scans and runs
 * apart. The shared preview step leaves that flag set, so whoever calls it must clear it.
 */
#include "features/tune/TuneViewModel.h"

#include "core/Concurrency.h"
#include "core/cli/CLIError.h"
#include "core/cli/EngineDisplay.h"
#include "core/cli/FailureText.h"
#include "core/cli/MoleCLI.h"
#include "core/cli/MolePathResolver.h"
#include "core/models/CleanParsers.h"
#include "core/models/TextLines.h"
#include "core/safety/OperationLogStore.h"

#include <QException>

#include <algorithm>
#include <array>
#include <exception>

namespace kelvo {
namespace {

// The re-check found another engine or another plan than the reviewed one.
class PlanChanged : public QException
{
public:
    // Throws the concrete type. Without this override and the clone below, the exception would
    // lose its type on the way between threads and the PlanChanged handler in apply() would not
    // match.
    void raise() const override { throw *this; }
    PlanChanged *clone() const override { return new PlanChanged(*this); }
};

// What one dry run shows, read off the GUI thread.
struct Preview
{
    QString engine;
    QList<OptimizeTask> tasks;
    QString log;
    QString system;
    QString summary;
};

// Runs on a pool thread, so it works only on its argument and returns values. Tasks are parsed
// from the raw output, just as apply() does in its check, so both sets of review keys come from
// the same form of text.
Preview readPreview(const MoleCLI::EngineOutput &run)
{
    Preview preview;
    preview.engine = run.engine;
    preview.tasks = CleanParsers::parseOptimizeDryRun(run.output);
    preview.log = EngineDisplay::stripEscapeCodes(run.output);
    TuneViewModel::PreviewLines lines = TuneViewModel::previewLines(preview.log);
    preview.system = std::move(lines.system);
    preview.summary = std::move(lines.summary);
    return preview;
}

} // namespace

TuneViewModel::PreviewLines TuneViewModel::previewLines(const QString &log)
{
    PreviewLines lines;
    for (const QString &line : TextLines::split(log)) {
        const QString trimmed = TextLines::trimmed(line);
        // A matching line is never empty, so an empty field means nothing was found yet and later
        // matches are ignored.
        if (lines.system.isEmpty() && TextLines::startsWith(trimmed, U'\u2699')) {
            lines.system = trimmed;
        }
        if (lines.summary.isEmpty() && trimmed.startsWith(QLatin1String("Would apply"))) {
            lines.summary = trimmed;
        }
    }
    return lines;
}

std::shared_ptr<TuneViewModel> TuneViewModel::create(Confirm confirm)
{
    // The constructor is private, which rules out std::make_shared; shared ownership is needed
    // because scan(), preview() and apply() call shared_from_this().
    return std::shared_ptr<TuneViewModel>(new TuneViewModel(std::move(confirm)));
}

TuneViewModel::TuneViewModel(Confirm confirm) : m_confirm(std::move(confirm))
{
}

TuneViewModel::~TuneViewModel() = default;

TuneViewModel::Confirmation TuneViewModel::runConfirmation()
{
    return {QStringLiteral("Apply Tune?"),
            QStringLiteral("Kelvo will run its full maintenance routine. Protected steps may be "
                           "skipped."),
            {QStringLiteral("Cancel"), QStringLiteral("Continue")}};
}

bool TuneViewModel::canApply() const
{
    if (m_busy || !m_engine) {
        return false;
    }
    // An empty plan, or one whose tasks are all done, skipped or blocked, gives false.
    return std::any_of(m_tasks.begin(), m_tasks.end(), [](const OptimizeTask &task) {
        return task.state == OptimizeTask::State::Planned;
    });
}

QString TuneViewModel::counts(const QList<OptimizeTask> &tasks)
{
    using State = OptimizeTask::State;
    static constexpr std::array kOrder{State::Planned, State::Done, State::Skipped, State::Blocked};
    QStringList parts;
    // States with no task still appear: two planned tasks and one skipped give "2 planned · 0 done
    // · 1 skipped · 0 blocked".
    for (const State state : kOrder) {
        const auto n = std::count_if(tasks.begin(), tasks.end(), [state](const OptimizeTask &task) {
            return task.state == state;
        });
        parts.append(QString::number(n) + QLatin1Char(' ') + OptimizeTask::rawValue(state));
    }
    return parts.join(QStringLiteral(" · "));
}

QStringList TuneViewModel::reviewKeys(const QList<OptimizeTask> &tasks)
{
    // Keys keep the order of the tasks, so the comparison in apply() also treats a reordered plan
    // as changed.
    QStringList keys;
    keys.reserve(tasks.size());
    for (const OptimizeTask &task : tasks) {
        keys.append(task.reviewKey());
    }
    return keys;
}

QFuture<void> TuneViewModel::scan()
{
    if (m_busy) {
        return QtFuture::makeReadyFuture();
    }
    auto self = shared_from_this();
    // preview() turns failure and cancellation into a status text, so this step follows those too
    // and busy is cleared.
    return preview().then(this, [self] {
        self->m_busy = false;
        emit self->changed();
    });
}

// The preview up to its status; busy stays set for the caller to clear.
QFuture<void> TuneViewModel::preview()
{
    m_status = kChecking;
    m_system.clear();
    m_summary.clear();
    m_tasks.clear();
    m_log.clear();
    // Withdraws permission to run before the new dry run starts; if that fails, canApply() stays
    // false.
    m_engine.reset();
    m_busy = true;
    emit changed();

    auto self = shared_from_this();
    // The dry run looks the engine up off the GUI thread and names the executable it ran.
    return MoleCLI::optimizeDryRunWithEngine()
        .then(pools::utility(), readPreview)
        .then(this,
              [self](QFuture<Preview> finished) {
                  // result() rethrows whatever the dry run or the parsing threw. The fields were
                  // emptied above, so a failure leaves no rows or report behind, just its status.
                  try {
                      Preview preview = finished.result();
                      self->m_engine = preview.engine;
                      self->m_tasks = std::move(preview.tasks);
                      self->m_log = std::move(preview.log);
                      self->m_system = std::move(preview.system);
                      self->m_summary = std::move(preview.summary);
                      // A plan that would apply nothing cannot be run, whatever its rows say.
                      if (self->m_summary.startsWith(QLatin1String("Would apply 0 "))) {
                          self->m_engine.reset();
                      }
                      self->m_status = self->m_tasks.isEmpty() ? kNoPlan : counts(self->m_tasks);
                  } catch (...) {
                      self->m_status = describeFailure(std::current_exception());
                  }
              })
        .onCanceled(this, [self] { self->m_status = CLIError::cancelled().errorDescription(); });
}

QFuture<void> TuneViewModel::apply()
{
    if (!canApply()) {
        return QtFuture::makeReadyFuture();
    }
    // canApply() has just ensured that the engine is set.
    const QString reviewedEngine = *m_engine;
    // Set before the alert, so a second apply() or a scan() made while it is open returns at once.
    m_busy = true;
    emit changed();
    // A copy: the screen that answers may go while its alert is up, and take its function along.
    const Confirm confirm = m_confirm;
    // Without a confirm function nothing runs. A refusal keeps the engine and the plan, so the
    // same preview can be applied later.
    if (!confirm || !confirm(runConfirmation())) {
        m_busy = false;
        emit changed();
        return QtFuture::makeReadyFuture();
    }

    const QStringList reviewed = reviewKeys(m_tasks);
    m_status = kVerifying;
    // Unset on every way out: only a new preview allows another run.
    m_engine.reset();
    emit changed();

    auto self = shared_from_this();
    // Shared ending for failure and cancellation. It clears busy but leaves the engine unset, so
    // another preview has to come first.
    auto fail = [self](const QString &text) {
        self->m_status = text;
        self->m_busy = false;
        emit self->changed();
    };
    return MolePathResolver::resolveAsync()
        .then(this,
              [reviewedEngine](const std::optional<QString> &engine) {
                  if (!engine) {
                      throw CLIError::moleNotFound();
                  }
                  // Stops before the dry run if the lookup now finds a different executable.
                  if (*engine != reviewedEngine) {
                      throw PlanChanged();
                  }
                  return MoleCLI::optimizeDryRunWithEngine();
              })
        .unwrap()
        .then(pools::utility(),
              [reviewed, reviewedEngine](const MoleCLI::EngineOutput &run) {
                  // The executable that ran this dry run must be the reviewed one, too.
                  if (run.engine != reviewedEngine ||
                      reviewKeys(CleanParsers::parseOptimizeDryRun(run.output)) != reviewed) {
                      throw PlanChanged();
                  }
              })
        .then(this,
              [self, reviewedEngine] {
                  self->m_status = kRunning;
                  emit self->changed();
                  // Passes the reviewed path on, so the run uses the executable that was just
                  // checked. An exception in an earlier step skips this one.
                  return MoleCLI::optimizeExecute(reviewedEngine);
              })
        .unwrap()
        .then(this,
              [self, fail](QFuture<QString> finished) {
                  QString output;
                  try {
                      // Rethrows the exception of any earlier step in the chain, so a changed plan
                      // and a failed run both end here.
                      output = finished.result();
                  } catch (const PlanChanged &) {
                      fail(kTasksChanged);
                      return QtFuture::makeReadyFuture();
                  } catch (...) {
                      fail(describeFailure(std::current_exception()));
                      return QtFuture::makeReadyFuture();
                  }
                  const QString runOutput = EngineDisplay::stripEscapeCodes(output);
                  // The new preview keeps busy set until its report and status are merged, so
                  // no other action slips in between.
                  return self->preview().then(self.get(),
                                              [self, runOutput] { self->finishRun(runOutput); });
              })
        .unwrap()
        .onCanceled(this, [fail] { fail(CLIError::cancelled().errorDescription()); });
}

void TuneViewModel::finishRun(const QString &text)
{
    // The preview has already replaced the log and status, so the run's output goes in front of
    // the new report and kFinished in front of the new counts or failure text.
    m_log = text + QStringLiteral("\n\n") + m_log;
    m_status = kFinished + m_status;
    OperationLogStore::shared().log(kLogKind, m_status);
    m_busy = false;
    emit changed();
}

} // namespace kelvo
