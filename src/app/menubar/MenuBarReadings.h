#pragma once

#include "core/models/MenuSample.h"
#include "core/models/StatusSnapshot.h"
#include "core/models/WiFiSignal.h"
#include "core/safety/HistoryEntry.h"
#include "platform/ThermalState.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The texts of the menu-bar panel, worked out from one moment of the live sampler. Every
// missing reading has its fixed fallback; a missing snapshot counts as every reading missing.
namespace kelvo::MenuBarReadings {

using Snapshot = std::optional<StatusSnapshot>;

struct Header
{
    QString score;
    QString state;
    // Model, memory, system, uptime.
    QStringList chips;
};
Header header(const Snapshot &snapshot, const std::optional<QString> &lastError);

struct Card
{
    int series = 0;
    QString title;
    QString value;
    QString subtitle;
    QString detail;
    // The whole card's tooltip; empty for none.
    QString toolTip;
};
Card cpu(const Snapshot &snapshot);
Card gpu(const Snapshot &snapshot);
Card memory(const Snapshot &snapshot);
Card disk(const Snapshot &snapshot);
Card network(const Snapshot &snapshot, const std::optional<WiFiSignal> &wifi);
Card thermal(const Snapshot &snapshot, const QList<MenuSample> &samples, const QDateTime &now,
             ThermalState::Level state);

// "Normal", "Fair", "Serious", "Critical"; empty when unknown.
QString thermalStateText(ThermalState::Level state);
// The largest temperature of `sensor` among the samples at most 300 seconds old.
std::optional<double> fiveMinutePeak(const QList<MenuSample> &samples, const QString &sensor,
                                     const QDateTime &now);

struct Battery
{
    QString cycles;
    // The chip; empty for no chip.
    QString health;
    QString charge;
    // Status and adapter, those present.
    QString status;
    QString power;
};
Battery battery(const Snapshot &snapshot);

// The process list: the held rows while the pointer is over the list (also when empty), else
// the sampler's processes, else the snapshot's top processes; sorted by resident memory (absent
// counts as 0, ties keep their order) on a copy when `memorySort`.
QList<ProcessBlock> rows(const std::optional<QList<ProcessBlock>> &held,
                         const QList<ProcessBlock> &processes, const Snapshot &snapshot,
                         bool memorySort);
// What the pointer's entry freezes: the sampler's processes when there are any, else the
// snapshot's top processes; nothing (no freeze) without either.
std::optional<QList<ProcessBlock>> held(const QList<ProcessBlock> &processes,
                                        const Snapshot &snapshot);
QString processTitle(bool paused);

struct ProcessRow
{
    QString name;
    QString memory;
    QString cpu;
    // From 50 percent of one core: drawn in the panel's orange.
    bool busy = false;
    QString toolTip;
};
ProcessRow processRow(const ProcessBlock &process);

// Completed actions of one log kind: "uninstall" entries only when their summary begins with
// "Uninstalled ", "Optimize" entries not when it begins with "0 preferences" or mentions
// "Remove profiles separately".
int completed(const QList<HistoryEntry> &entries, const QString &kind);

QString updateBanner(const QString &version);
QString errorLine(const QString &error);

} // namespace kelvo::MenuBarReadings
