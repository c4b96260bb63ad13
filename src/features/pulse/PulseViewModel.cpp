#include "features/pulse/PulseViewModel.h"

#include "core/services/LiveHostMetrics.h"

namespace kelvo {

std::shared_ptr<PulseViewModel> PulseViewModel::create(LiveHostMetrics &metrics)
{
    return std::shared_ptr<PulseViewModel>(new PulseViewModel(metrics));
}

PulseViewModel::PulseViewModel(LiveHostMetrics &metrics) : m_metrics(metrics)
{
}

void PulseViewModel::setDetail(const std::optional<ProcessBlock> &process)
{
    const bool same = process.has_value() == m_detail.has_value() &&
                      (!process || process->encode() == m_detail->encode());
    m_detail = process;
    if (!same) {
        emit changed();
    }
}

} // namespace kelvo
