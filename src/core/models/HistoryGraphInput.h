#pragma once

#include "core/models/MenuSample.h"
#include "core/models/StatusSnapshot.h"

#include <QList>

#include <optional>

// What a history graph of the panel and of Pulse draws for one series of the live history.
namespace kelvo::HistoryGraphInput {

// Graphs show at most the newest this many samples.
inline constexpr int kLength = 40;

// The sensor the snapshot's temperature names ("GPU", "CPU", "Battery"); nothing without a
// snapshot or a plausible reading.
std::optional<QString> currentSensor(const std::optional<StatusSnapshot> &snapshot);

// The last kLength samples' values of `series`, oldest first. In the temperature series a
// sample taken with another sensor than the current one is a gap (two absent sensors match),
// so two sensors never share one line.
QList<std::optional<double>> points(const QList<MenuSample> &samples,
                                    const std::optional<StatusSnapshot> &snapshot, int series);

// Every series but the network rate and the temperature is drawn on a 0 to 100 scale.
bool percentage(int series);

} // namespace kelvo::HistoryGraphInput
