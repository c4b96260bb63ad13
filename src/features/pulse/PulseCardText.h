#pragma once

#include "core/models/MenuSample.h"
#include "core/models/StatusSnapshot.h"
#include "core/models/WiFiSignal.h"

#include <QList>
#include <QString>

#include <optional>
#include <utility>

namespace kelvo {

struct PulseFrame;

// The texts of the Pulse dashboard's cards, worked out from the shown snapshot and frame, with
// the shared reading texts (ReadingFormat). Pure functions: the cards only lay these out.
namespace PulseCardText {

// Nothing for nothing, else the number and " cores".
std::optional<QString> cores(std::optional<qint64> count);
// The parts that are there, joined with " · "; empty parts stay in.
QString join(const QList<std::optional<QString>> &parts);

// A history graph's input (the shared history-graph rule for one series).
struct Chart
{
    QList<std::optional<double>> samples;
    bool percentage = true;
};
Chart chart(const QList<MenuSample> &history, const std::optional<StatusSnapshot> &snapshot,
            int series);

// The first row's cards: CPU, GPU and Memory.
struct Metric
{
    QString title;
    QString symbol;
    QString value;
    QString number;
    QString line;
};
Metric cpu(const std::optional<StatusSnapshot> &s);
Metric gpu(const std::optional<StatusSnapshot> &s);
Metric memory(const std::optional<StatusSnapshot> &s);

struct Battery
{
    QString title;
    QString value;
    QString number;
    std::optional<QString> adapter;
    QString status;
    std::optional<QString> systemDraw;
};
Battery battery(const std::optional<StatusSnapshot> &s);

struct Disk
{
    QString value;
    QString number;
    // Set only when the disk's figures are whole and consistent: then the graph shows too.
    std::optional<QString> used;
    std::optional<QString> purgeable;
};
Disk disk(const std::optional<StatusSnapshot> &s);

struct Network
{
    QString value;
    QString number;
    QString rates;
    QString detail;
};
Network network(const std::optional<StatusSnapshot> &s, const std::optional<WiFiSignal> &wifi,
                const std::optional<QString> &publicIP);

struct Thermal
{
    QString value;
    // Both die readings, CPU first; else one reading with its sensor.
    std::optional<std::pair<QString, QString>> pair;
    QString number;
    QString sensor;
    QString peak;
};
Thermal thermal(const std::optional<StatusSnapshot> &s, const PulseFrame &frame);
// The highest temperature of the current sensor over the whole history; nothing without one.
std::optional<double> peak(const QList<MenuSample> &history,
                           const std::optional<StatusSnapshot> &snapshot);

} // namespace PulseCardText
} // namespace kelvo
