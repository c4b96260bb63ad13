/*
 * Turns the live samples into the list of points for one graph series. The window is cut to the
 * newest samples first, and for temperature the snapshot's current sensor then decides which of
 * them count.
 */
#include "core/models/HistoryGraphInput.h"

namespace kelvo::HistoryGraphInput {

std::optional<QString> currentSensor(const std::optional<StatusSnapshot> &snapshot)
{
    if (!snapshot)
        return std::nullopt;
    if (const auto reading = snapshot->temperature())
        return reading->sensor;
    return std::nullopt;
}

QList<std::optional<double>> points(const QList<MenuSample> &samples,
                                    const std::optional<StatusSnapshot> &snapshot, int series)
{
    QList<std::optional<double>> values;
    // Guards the values[series] lookup below; an unknown series yields an empty list.
    if (series < 0 || series >= MenuSample::kSeriesCount)
        return values;
    // With 50 samples and a kLength of 40 the window starts at index 10; with 40 or fewer it
    // starts at 0.
    const qsizetype first = std::max<qsizetype>(0, samples.size() - kLength);
    const bool temperature = series == MenuSample::Temperature;
    const std::optional<QString> sensor =
        temperature ? currentSensor(snapshot) : std::optional<QString>();
    values.reserve(samples.size() - first);
    for (qsizetype i = first; i < samples.size(); ++i) {
        const MenuSample &sample = samples.at(i);
        if (temperature && sample.sensor != sensor)
            values.append(std::nullopt);
        else
            values.append(sample.values[series]);
    }
    return values;
}

bool percentage(int series)
{
    return series != MenuSample::Network && series != MenuSample::Temperature;
}

} // namespace kelvo::HistoryGraphInput
