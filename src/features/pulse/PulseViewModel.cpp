/*
 * Keeps the Pulse screen's results and carries out its two actions, quitting a process and
 * measuring the network. Quitting works in two steps: identity() gives a start time that
 * setSelectedStart() stores, and quit() later compares it with a fresh reading before it signals.
 * The network refresh starts two lookups side by side and joins their answers through one shared
 * progress record. What the screen shows is announced by changed(), which carries no details, so
 * listeners read the getters again.
 */
#include "features/pulse/PulseViewModel.h"

#include "core/Concurrency.h"
#include "core/services/KelvoRenderGate.h"
#include "core/services/LiveHostMetrics.h"
#include "core/services/NetworkLiveExtras.h"
#include "core/services/NetworkSpeedTest.h"
#include "platform/ProcessInfo.h"
#include "platform/ProcessSignal.h"
#include "platform/UserAccount.h"

#include <QCoreApplication>

#include <algorithm>

namespace kelvo {

namespace {

// Zero and negative numbers address process groups in kill(), and 1 is the init process. The upper
// bound is the largest signed 32-bit number, so a pid that passes fits a 32-bit pid type.
bool plausiblePid(qint64 pid)
{
    return pid >= 2 && pid <= 2147483647;
}

} // namespace

std::shared_ptr<PulseViewModel> PulseViewModel::create(LiveHostMetrics &metrics,
                                                       KelvoRenderGate &gate)
{
    return std::shared_ptr<PulseViewModel>(new PulseViewModel(metrics, gate));
}

PulseViewModel::PulseViewModel(LiveHostMetrics &metrics, KelvoRenderGate &gate)
    : m_metrics(metrics), m_gate(gate)
{
}

void PulseViewModel::setDetail(const std::optional<ProcessBlock> &process)
{
    // ProcessBlocks are compared by their encoded form, and two empty values count as equal. The
    // new value is stored either way; equality just suppresses the signal.
    const bool same = process.has_value() == m_detail.has_value() &&
                      (!process || process->encode() == m_detail->encode());
    m_detail = process;
    if (!same) {
        emit changed();
    }
}

std::optional<quint64> PulseViewModel::identity(const ProcessBlock &process) const
{
    if (!plausiblePid(process.pid)) {
        return std::nullopt;
    }
    const std::optional<ProcessInfo::Record> record = ProcessInfo::read(process.pid);
    // A start of 0 counts as no identity, so two processes without a known start can never be
    // taken for the same one.
    if (!record || record->uid != UserAccount::realUserId() || record->startMicroseconds == 0) {
        return std::nullopt;
    }
    // An empty short name would be a prefix of everything and make the name check below pass for
    // any process.
    if (!process.name || process.name->isEmpty() || record->comm.isEmpty()) {
        return std::nullopt;
    }
    // The kernel keeps only the first bytes of the name, so the listed one must begin with them.
    if (!process.name->toUtf8().startsWith(record->comm)) {
        return std::nullopt;
    }
    return record->startMicroseconds;
}

void PulseViewModel::quit(const ProcessBlock &process)
{
    if (!plausiblePid(process.pid) || process.pid == QCoreApplication::applicationPid() ||
        !m_selectedStart) {
        return;
    }
    // Always the live list, also while the screen shows a frozen one.
    const QList<ProcessBlock> &live = m_metrics.processes();
    // The pid alone is not enough, since the system reuses pids; the command has to match as well.
    const bool listed = std::any_of(live.begin(), live.end(), [&](const ProcessBlock &p) {
        return p.pid == process.pid && p.command == process.command;
    });
    if (!listed) {
        return;
    }
    const quint64 picked = *m_selectedStart;
    const ProcessSignal::Result result = ProcessSignal::terminateIf(process.pid, [&] {
        const std::optional<quint64> now = identity(process);
        return now && *now == picked;
    });
    // A failed signal goes on to the new reading just as a sent one does; other results end here.
    if (result != ProcessSignal::Result::Sent && result != ProcessSignal::Result::Failed) {
        return;
    }
    if (m_gate.liveMetricsEnabled()) {
        m_metrics.collect();
    }
}

void PulseViewModel::refreshNetworkExtras()
{
    // No early return: the button is disabled while a refresh runs.
    const quint64 run = ++m_networkRun;
    m_networkBusy = true;
    emit changed();
    struct Progress
    {
        bool addressIn = false;
        // The outer optional is empty until the test ends; the inner one is empty when it ended
        // without a figure.
        std::optional<std::optional<double>> speed;
    };
    auto progress = std::make_shared<Progress>();
    // Publishes in order: the address as soon as it is in, then the speed, then not busy.
    const auto publish = [this, run, progress] {
        // Both callbacks call this, and the one that ends second gets through. A speed that is in
        // after 3 seconds waits for an address that takes 5.
        if (!progress->addressIn || !progress->speed) {
            return;
        }
        m_speedMbps = *progress->speed;
        if (run == m_networkRun) {
            m_networkBusy = false;
        }
        emit changed();
    };
    whenFinished(this, NetworkLiveExtras::publicIP(),
                 [this, progress, publish](const QFuture<std::optional<QString>> &lookup) {
                     m_publicIP = succeeded(lookup) ? lookup.result() : std::nullopt;
                     progress->addressIn = true;
                     emit changed();
                     publish();
                 });
    whenFinished(this, NetworkSpeedTest::roughMbps(),
                 [progress, publish](const QFuture<std::optional<double>> &test) {
                     // A failed test still fills the outer optional, with an empty inner one, so
                     // publish() can go on and end the busy state.
                     progress->speed = succeeded(test) ? test.result() : std::nullopt;
                     publish();
                 });
}

} // namespace kelvo
