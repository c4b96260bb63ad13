#pragma once

#include "core/models/ProcessBlock.h"

#include <QImage>
#include <QRectF>
#include <QString>

class QPainter;

namespace kelvo {

struct KelvoThemePalette;

// One row of the process table, 54 high: the icon (or the terminal symbol), the name over its
// memory, the memory in decimal megabytes, a CPU bar with its figure, "—" for power, the pid and
// the disclosure symbols. Every text is drawn as plain text on one line.
class PulseRow
{
public:
    static constexpr int kHeight = 54;
    static constexpr int kSpacing = 9;
    static constexpr int kIcon = 22;
    static constexpr int kMemoryWidth = 86;
    static constexpr int kCpuWidth = 82;
    static constexpr int kPowerWidth = 49;
    static constexpr int kPidWidth = 56;
    static constexpr int kTrailingWidth = 32;
    static constexpr qreal kBarWidth = 27;
    static constexpr qreal kBarHeight = 6;

    struct Cells
    {
        QString name;
        QString usage;
        QString memory;
        // The green part of the bar, 0 to 27.
        qreal bar = 0;
        QString cpu;
        QString power;
        QString pid;
        friend bool operator==(const Cells &, const Cells &) = default;
    };
    static Cells cells(const ProcessBlock &process);

    // Paints the row into `rect`; `icon` may be null.
    static void paint(QPainter &painter, const QRectF &rect, const ProcessBlock &process,
                      const QImage &icon, const KelvoThemePalette &palette);
};

} // namespace kelvo
