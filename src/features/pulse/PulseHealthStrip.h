#pragma once

#include "core/models/MetricGraphStyle.h"
#include "core/models/StatusSnapshot.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

namespace kelvo {

class MetricSparkline;
class PulseChip;
class PulsePopover;
class ShrinkingLabel;
struct MenuSample;

// The first card of the Pulse dashboard: the chips (chip, memory, "macOS…", "Temps", "Net",
// "Gear"), the health score with its message in Pulse green, the system thermal state, the
// uptime and the graph of the score. The chips open three popovers (the three hardware chips
// share one, under the first); the screen holds the popovers' flags.
class PulseHealthStrip : public QWidget
{
    Q_OBJECT
public:
    enum class Popover { Hardware, Temps, Extras };

    struct Texts
    {
        QString chip;
        QString memory;
        QString score;
        QString message;
        QString thermal;
        QString uptime;
        // The hardware popover: model, processor, system, memory.
        QStringList hardware;
        // The temperatures popover: CPU, GPU, battery.
        QStringList temps;
    };
    static Texts texts(const std::optional<StatusSnapshot> &s, const QString &thermalState);

    // `extras` is the network tools' panel, shown in the Net chip's popover.
    PulseHealthStrip(QWidget *extras, QWidget *parent = nullptr);

    void refresh(const std::optional<StatusSnapshot> &s, const QString &thermalState,
                 const QList<MenuSample> &history, MetricGraphStyle style, bool dark);
    // Shows or closes a popover (the screen's flag changed).
    void showPopover(Popover which, bool shown);
    bool popoverShown(Popover which) const;
    PulsePopover *popover(Popover which) const;
    PulseChip *chip(const QString &name) const;
    const Texts &shown() const { return m_texts; }

signals:
    void chipTapped(kelvo::PulseHealthStrip::Popover which);
    void gearTapped();
    // The platform closed a popover (a click elsewhere, Escape).
    void popoverDismissed(kelvo::PulseHealthStrip::Popover which);

private:
    PulsePopover *buildPopover(Popover which, QWidget *content);

    Texts m_texts;
    PulseChip *m_chip;
    PulseChip *m_memory;
    PulseChip *m_system;
    PulseChip *m_temps;
    PulseChip *m_net;
    PulseChip *m_gear;
    ShrinkingLabel *m_score;
    ShrinkingLabel *m_message;
    ShrinkingLabel *m_thermal;
    ShrinkingLabel *m_uptime;
    MetricSparkline *m_graph;
    PulsePopover *m_hardwarePopover;
    PulsePopover *m_tempsPopover;
    PulsePopover *m_extrasPopover;
    bool m_closing = false;
};

} // namespace kelvo
