#pragma once

#include "core/models/ProcessBlock.h"

#include <QObject>
#include <QString>

#include <memory>
#include <optional>

namespace kelvo {

class KelvoRenderGate;
class LiveHostMetrics;

// The Pulse screen's state object: the process shown in the detail sheet, the network tools'
// results and the start time of the process picked for quitting. It reads the shared sampler
// and never samples by itself. GUI thread; held by std::shared_ptr.
class PulseViewModel : public QObject, public std::enable_shared_from_this<PulseViewModel>
{
    Q_OBJECT
public:
    static std::shared_ptr<PulseViewModel> create(LiveHostMetrics &metrics, KelvoRenderGate &gate);

    const std::optional<ProcessBlock> &detail() const { return m_detail; }
    void setDetail(const std::optional<ProcessBlock> &process);
    const std::optional<QString> &publicIP() const { return m_publicIP; }
    std::optional<double> speedMbps() const { return m_speedMbps; }
    bool networkBusy() const { return m_networkBusy; }
    LiveHostMetrics &metrics() const { return m_metrics; }
    std::optional<quint64> selectedStart() const { return m_selectedStart; }
    void setSelectedStart(std::optional<quint64> start) { m_selectedStart = start; }

    // The process's start in microseconds since 1970 when it is one of this user's with a
    // readable record whose short name begins its listed name; nothing otherwise.
    std::optional<quint64> identity(const ProcessBlock &process) const;
    // Sends SIGTERM to the process only while it is still the very one the user picked: a pid
    // of 2 or more that is not Kelvo's, a start taken at the tap, still in the sampler's live
    // list with the same command, and the same identity now, checked while a handle on the
    // process is held. Every refusal is silent. After a signal the list is read again at once
    // when live metrics run.
    void quit(const ProcessBlock &process);

    // Measures the public address and a rough speed at once: the address is published when its
    // lookup ends, then the speed; `networkBusy` is set meanwhile. Results that come after the
    // model is gone are dropped.
    void refreshNetworkExtras();

signals:
    void changed();

protected:
    PulseViewModel(LiveHostMetrics &metrics, KelvoRenderGate &gate);

private:
    LiveHostMetrics &m_metrics;
    KelvoRenderGate &m_gate;
    std::optional<ProcessBlock> m_detail;
    std::optional<QString> m_publicIP;
    std::optional<double> m_speedMbps;
    bool m_networkBusy = false;
    std::optional<quint64> m_selectedStart;
    quint64 m_networkRun = 0;
};

} // namespace kelvo
