#pragma once

#include "core/models/MenuSample.h"
#include "core/models/ProcessBlock.h"
#include "core/models/StatusSnapshot.h"
#include "core/models/WiFiSignal.h"

#include <QList>
#include <QString>

#include <optional>

namespace kelvo {

class LiveHostMetrics;

// A copy of what the sampler holds at one moment, with the name of the system's thermal state
// then. Everything is copied by value, so later passes never change a frame.
struct PulseFrame
{
    std::optional<StatusSnapshot> snapshot;
    QList<MenuSample> samples;
    QList<ProcessBlock> processes;
    std::optional<WiFiSignal> wifi;
    std::optional<QString> error;
    QString thermalState;

    PulseFrame() = default;
    // The sampler now, with the given thermal-state name.
    PulseFrame(const LiveHostMetrics &metrics, const QString &thermalState);
    // The sampler now, with the system's thermal state read now.
    explicit PulseFrame(const LiveHostMetrics &metrics);

    // The text of a ThermalState level: "Normal", "Fair", "Serious", "Critical", else "—".
    static QString thermalStateName(int level);
};

} // namespace kelvo
