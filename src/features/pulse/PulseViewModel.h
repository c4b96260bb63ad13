#pragma once

#include "core/models/ProcessBlock.h"

#include <QObject>
#include <QString>

#include <memory>
#include <optional>

namespace kelvo {

class LiveHostMetrics;

// The Pulse screen's state object: the process shown in the detail sheet, the network tools'
// results and the start time of the process picked for quitting. It reads the shared sampler
// and never samples by itself. GUI thread; held by std::shared_ptr.
class PulseViewModel : public QObject, public std::enable_shared_from_this<PulseViewModel>
{
    Q_OBJECT
public:
    static std::shared_ptr<PulseViewModel> create(LiveHostMetrics &metrics);

    const std::optional<ProcessBlock> &detail() const { return m_detail; }
    void setDetail(const std::optional<ProcessBlock> &process);
    const std::optional<QString> &publicIP() const { return m_publicIP; }
    std::optional<double> speedMbps() const { return m_speedMbps; }
    bool networkBusy() const { return m_networkBusy; }
    LiveHostMetrics &metrics() const { return m_metrics; }
    std::optional<quint64> selectedStart() const { return m_selectedStart; }
    void setSelectedStart(std::optional<quint64> start) { m_selectedStart = start; }

signals:
    void changed();

protected:
    explicit PulseViewModel(LiveHostMetrics &metrics);

private:
    LiveHostMetrics &m_metrics;
    std::optional<ProcessBlock> m_detail;
    std::optional<QString> m_publicIP;
    std::optional<double> m_speedMbps;
    bool m_networkBusy = false;
    std::optional<quint64> m_selectedStart;
};

} // namespace kelvo
