/*
 * Turns one process into display text and paints it as a fixed-height row with columns of set
 * width. cells() does the formatting without a painter, and paint() calls it, cuts the row into
 * boxes from the right edge inward and draws each text in its box. The painter is saved first and
 * restored last, so one painter can serve row after row.
 */
#include "features/pulse/PulseRow.h"

#include "design/Fonts.h"
#include "design/KelvoThemePalette.h"
#include "design/Shapes.h"
#include "design/Symbols.h"
#include "design/TabularDigits.h"
#include "features/pulse/PulseColors.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace kelvo {
namespace {

constexpr qreal kTextSize = 11;
constexpr qreal kNameSize = 13;
constexpr qreal kCpuTextWidth = 52;
constexpr qreal kBarGap = 3;

// Divides by 1,000,000, so 52,400,000 bytes reads "52.4 MB". A missing value gives a dash, while a
// reported 0 still reads "0.0 MB".
QString memoryText(const std::optional<qint64> &bytes)
{
    return bytes ? QString::asprintf("%.1f MB", double(*bytes) / 1e6) : QStringLiteral("—");
}

// Uses the painter's current font, so callers set it first. Only the path without digits shortens
// the text to the box width; digits are passed on whole.
void drawLine(QPainter &p, const QRectF &box, Qt::Alignment alignment, const QString &text,
              bool digits)
{
    const QFontMetricsF metrics(p.font());
    if (digits) {
        TabularDigits::draw(p, box, alignment, text);
        return;
    }
    p.drawText(box, int(alignment | Qt::AlignVCenter) | Qt::TextSingleLine,
               metrics.elidedText(text, Qt::ElideRight, box.width()));
}

} // namespace

PulseRow::Cells PulseRow::cells(const ProcessBlock &process)
{
    Cells cells;
    cells.name = process.name.value_or(QStringLiteral("Process"));
    cells.memory = memoryText(process.memory_bytes);
    cells.usage = QStringLiteral("using ") + cells.memory;
    const std::optional<double> cpu = process.cpu;
    // A missing, non-finite, zero or negative CPU leaves the bar at 0. Otherwise 100 fills it: 50
    // gives 13.5 of 27, and 250 is capped at 27 while its figure still reads "250.0".
    if (cpu && std::isfinite(*cpu) && *cpu > 0) {
        cells.bar = std::min(*cpu / 100, 1.0) * kBarWidth;
    }
    cells.cpu = cpu ? QString::asprintf("%.1f", *cpu) : QStringLiteral("—");
    cells.power = QStringLiteral("—");
    cells.pid = QString::number(process.pid);
    return cells;
}

void PulseRow::paint(QPainter &p, const QRectF &rect, const ProcessBlock &process,
                     const QImage &icon, const KelvoThemePalette &palette)
{
    const Cells c = cells(process);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);

    // From the trailing edge: disclosure, pid, power, CPU, memory; the name takes the rest.
    qreal right = rect.right();
    // Each call moves the edge past its box and one gap, so the order of the calls is the column
    // order. In a row from 0 to 600 the trailing box covers 568 to 600 and the pid 503 to 559.
    const auto take = [&](qreal width) {
        const QRectF box(right - width, rect.top(), width, rect.height());
        right -= width + kSpacing;
        return box;
    };
    const QRectF trailing = take(kTrailingWidth);
    const QRectF pid = take(kPidWidth);
    const QRectF power = take(kPowerWidth);
    const QRectF cpu = take(kCpuWidth);
    const QRectF memory = take(kMemoryWidth);
    const QRectF iconBox(rect.left(), rect.center().y() - kIcon / 2.0, kIcon, kIcon);
    const qreal nameLeft = iconBox.right() + kSpacing;
    // The last take() already subtracted a gap; adding it back lets the name run up to the memory
    // column. The floor at 0 keeps a narrow row from giving a negative width.
    const QRectF nameBox(nameLeft, rect.top(), std::max<qreal>(0, right - nameLeft + kSpacing),
                         rect.height());

    if (!icon.isNull()) {
        p.drawImage(iconBox, icon);
    } else {
        p.setOpacity(0.48);
        Symbols::paint(p, iconBox, QStringLiteral("terminal.fill"), palette.ink, kNameSize);
        // Without this the texts below would be drawn at 0.48 too.
        p.setOpacity(1);
    }

    const QFont nameFont = Fonts::system(kNameSize, QFont::Medium);
    const QFont textFont = Fonts::system(kTextSize, QFont::Medium);
    const qreal nameHeight = QFontMetricsF(nameFont).height();
    const qreal textHeight = QFontMetricsF(textFont).height();
    // Centres both lines as one block: heights of 16 and 14 make 32 with the gap, which starts 11
    // below the top of a 54 high row.
    const qreal blockTop = rect.center().y() - (nameHeight + 2 + textHeight) / 2;
    p.setPen(palette.ink);
    p.setFont(nameFont);
    drawLine(p, QRectF(nameBox.left(), blockTop, nameBox.width(), nameHeight), Qt::AlignLeft,
             c.name, false);
    p.setFont(textFont);
    p.setPen(Shapes::withOpacity(palette.ink, 0.75));
    drawLine(p, QRectF(nameBox.left(), blockTop + nameHeight + 2, nameBox.width(), textHeight),
             Qt::AlignLeft, c.usage, false);

    p.setPen(palette.ink);
    drawLine(p, memory, Qt::AlignRight, c.memory, true);

    // With the present widths 82 - 52 - 3 - 27 is 0, so the bar starts exactly at the column's
    // left edge.
    const qreal barLeft = cpu.left() + cpu.width() - kCpuTextWidth - kBarGap - kBarWidth;
    const QRectF track(barLeft, rect.center().y() - kBarHeight / 2, kBarWidth, kBarHeight);
    p.fillPath(Shapes::capsule(track), Shapes::withOpacity(palette.secondaryInk, 0.2));
    if (c.bar > 0) {
        p.fillPath(Shapes::capsule(QRectF(track.topLeft(), QSizeF(c.bar, kBarHeight))),
                   PulseColors::green(palette.dark()));
    }
    drawLine(p, QRectF(cpu.right() - kCpuTextWidth, cpu.top(), kCpuTextWidth, cpu.height()),
             Qt::AlignRight, c.cpu, true);
    drawLine(p, power, Qt::AlignRight, c.power, false);
    drawLine(p, pid, Qt::AlignRight, c.pid, true);

    const qreal symbol = Symbols::width(QStringLiteral("ellipsis"), kTextSize);
    const qreal chevron = Symbols::width(QStringLiteral("chevron.down"), kTextSize);
    const qreal x = trailing.center().x() - (symbol + 3 + chevron) / 2;
    Symbols::paint(p, QRectF(x, trailing.top(), symbol, trailing.height()),
                   QStringLiteral("ellipsis"), palette.ink, kTextSize);
    Symbols::paint(p, QRectF(x + symbol + 3, trailing.top(), chevron, trailing.height()),
                   QStringLiteral("chevron.down"), palette.ink, kTextSize);
    p.restore();
}

} // namespace kelvo
