/*
 * Draws entries as a treemap, where a tile's area follows the entry's size. layoutSlice halves the
 * list by weight again and again, and tiles() caches the result until the entries or the widget
 * size change. Painting, hit testing, tooltips and accessibility all go through tiles(), so they
 * agree on the geometry. A tile's position in that list differs from its entry's index once small
 * slices are dropped, so entries must be looked up through the tile's index. Pointer movement goes
 * out as hoverChanged, and a left click goes to the tap callback with a copy of the entry.
 */
#include "features/disk/DiskTreemap.h"

#include "core/models/ByteFormatting.h"
#include "design/Fonts.h"
#include "design/Shapes.h"
#include "design/Symbols.h"
#include "design/TextStyle.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace kelvo {
namespace {

// Blue components for fill(), which derives red and green by subtraction. The smallest, 0.64,
// still leaves 0.28 for red, so the components stay within 0 to 1.
constexpr qreal kShades[] = {0.73, 0.80, 0.84, 0.64, 0.69};

// Fills the area with the entries from begin up to, but not including, end. With sizes 6, 3, 2 and
// 1 in an area of 120 by 60, the total is 12 and half is 6. The first entry alone reaches that, so
// it gets 6 * 120 / 12 = 60 of the width, and the other three share the remaining 60 by 60 in the
// same way.
void layoutSlice(const QList<AnalyzeEntry> &entries, qsizetype begin, qsizetype end,
                 const QRectF &area, QList<DiskTreemap::Tile> &out)
{
    const qsizetype count = end - begin;
    // Slices this thin are dropped with all their entries, so the output can hold fewer tiles than
    // there are entries.
    if (count <= 0 || area.width() <= 2 || area.height() <= 2) {
        return;
    }
    if (count == 1) {
        out.append({begin, area});
        return;
    }
    // Gives tiny entries a minimum weight, so they are not squeezed out entirely: next to a first
    // entry of 1,000,000, one of size 10 counts as 2,000. The lower bound of 1 keeps the total
    // above zero when the sizes are all 0, which the divisions below rely on.
    const double floor = std::max(1.0, 0.002 * static_cast<double>(entries.at(begin).size));
    const auto weight = [&](qsizetype i) {
        return std::max(static_cast<double>(entries.at(i).size), floor);
    };
    double total = 0;
    for (qsizetype i = begin; i < end; ++i) {
        total += weight(i);
    }
    // The first part takes entries from the front while that brings its weight nearer half.
    const double half = total / 2;
    double taken = weight(begin);
    qsizetype split = begin + 1;
    // Starting after begin and stopping before the last entry leaves at least one entry on both
    // sides, so the slices shrink with each call and the recursion ends.
    for (; split < end - 1; ++split) {
        const double next = taken + weight(split);
        if (std::abs(next - half) > std::abs(taken - half)) {
            break;
        }
        taken = next;
    }
    QRectF first = area;
    QRectF second = area;
    // Cuts across the longer side, which keeps tiles from becoming thin strips. The second part
    // starts where the first ends, so no gap or overlap arises.
    if (area.width() >= area.height()) {
        first.setWidth(taken * area.width() / total);
        second.setLeft(first.right());
    } else {
        first.setHeight(taken * area.height() / total);
        second.setTop(first.bottom());
    }
    layoutSlice(entries, begin, split, first, out);
    layoutSlice(entries, split, end, second, out);
}

// Screen readers get one element per tile, named by its text.
class TileAccessible : public QAccessibleInterface
{
public:
    TileAccessible(DiskTreemap *map, qsizetype tile) : m_map(map), m_tile(tile) {}
    // The QPointer turns null when the map is destroyed, and a new layout may have fewer tiles, so
    // an element can outlive what it describes.
    bool isValid() const override { return m_map && m_tile < m_map->tiles().size(); }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return m_map->window()->windowHandle(); }
    QAccessibleInterface *parent() const override
    {
        return QAccessible::queryAccessibleInterface(m_map);
    }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text type) const override
    {
        // Looks the tile up at the time of the call, so after a change of entries the element
        // names whatever now sits at its position.
        if (!isValid() || type != QAccessible::Name) {
            return {};
        }
        return DiskTreemap::accessibleName(m_map->entries().at(m_map->tiles().at(m_tile).index));
    }
    void setText(QAccessible::Text, const QString &) override {}
    QRect rect() const override
    {
        if (!isValid()) {
            return {};
        }
        const QRect local = m_map->tiles().at(m_tile).frame.toAlignedRect();
        // Accessibility clients expect screen coordinates, while tile frames are relative to the
        // widget.
        return QRect(m_map->mapToGlobal(local.topLeft()), local.size());
    }
    QAccessible::Role role() const override { return QAccessible::Button; }
    QAccessible::State state() const override { return {}; }
    qsizetype tile() const { return m_tile; }

private:
    QPointer<DiskTreemap> m_map;
    qsizetype m_tile;
};

class TreemapAccessible : public QAccessibleWidget
{
public:
    explicit TreemapAccessible(DiskTreemap *map) : QAccessibleWidget(map, QAccessible::Grouping) {}
    int childCount() const override { return int(map()->tiles().size()); }
    QAccessibleInterface *child(int index) const override
    {
        if (index < 0 || index >= childCount()) {
            return nullptr;
        }
        // One registered element per position, kept for the widget's life.
        TileAccessible *&tile = m_tiles[index];
        if (!tile) {
            tile = new TileAccessible(map(), index);
            QAccessible::registerAccessibleInterface(tile);
        }
        return tile;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        const auto *tile = dynamic_cast<const TileAccessible *>(child);
        return tile ? int(tile->tile()) : -1;
    }

private:
    DiskTreemap *map() const { return static_cast<DiskTreemap *>(widget()); }
    mutable QHash<int, TileAccessible *> m_tiles;
};

QAccessibleInterface *treemapAccessible(const QString &className, QObject *object)
{
    // The class name must include the namespace, as Qt's meta object reports it. Returning null
    // leaves other objects to the remaining factories.
    if (className == QLatin1String("kelvo::DiskTreemap") && object && object->isWidgetType()) {
        return new TreemapAccessible(static_cast<DiskTreemap *>(object));
    }
    return nullptr;
}

} // namespace

QList<DiskTreemap::Tile> DiskTreemap::layout(const QList<AnalyzeEntry> &entries, const QRectF &area)
{
    QList<Tile> tiles;
    tiles.reserve(entries.size());
    layoutSlice(entries, 0, entries.size(), area, tiles);
    return tiles;
}

DiskTreemap::Content DiskTreemap::content(const QSizeF &box)
{
    Content content;
    // Thresholds apply to the whole tile, and text requires the symbol as well. A tile of 80 by 60
    // shows just the symbol because 60 is not above 84; one of 100 by 90 shows both.
    content.symbol = box.width() > 25 && box.height() > 22;
    content.text = content.symbol && box.width() > 72 && box.height() > 84;
    return content;
}

QColor DiskTreemap::fill(qsizetype position)
{
    // Colours repeat every five positions: position 7 takes shade 2, which is 0.84, and becomes
    // red 0.48, green 0.65, blue 0.84.
    const qreal shade = kShades[position % 5];
    return QColor::fromRgbF(float(shade - 0.36), float(shade - 0.19), float(shade), 1.0f);
}

QString DiskTreemap::sizeText(const AnalyzeEntry &entry)
{
    // A partial scan makes the size a lower bound, hence the sign in front.
    const QString prefix =
        entry.scan_status == QStringLiteral("partial") ? QStringLiteral("≥ ") : QString();
    return prefix + ByteFormatting::fileSize(entry.size);
}

QString DiskTreemap::symbolFor(const AnalyzeEntry &entry, bool selected)
{
    if (selected) {
        return QStringLiteral("checkmark.circle.fill");
    }
    return entry.is_dir == true ? QStringLiteral("folder.fill") : QStringLiteral("doc.fill");
}

QString DiskTreemap::tooltip(const AnalyzeEntry &entry)
{
    return entry.name + QStringLiteral(" · ") + sizeText(entry);
}

QString DiskTreemap::accessibleName(const AnalyzeEntry &entry)
{
    return entry.name + QStringLiteral(", ") + sizeText(entry);
}

QString DiskTreemap::plainTooltip(const QString &text)
{
    // The tag makes Qt treat the text as rich text, and "pre" stops it from wrapping. Escaping
    // makes a name such as "a<b>" appear as written instead of being read as markup.
    return QStringLiteral("<p style='white-space:pre'>") + text.toHtmlEscaped() +
           QStringLiteral("</p>");
}

DiskTreemap::DiskTreemap(QWidget *parent) : QWidget(parent)
{
    // A static initialiser runs once, so the factory is installed with the first map and not again
    // for later ones.
    static const bool installed = [] {
        QAccessible::installFactory(&treemapAccessible);
        return true;
    }();
    Q_UNUSED(installed);
    setObjectName(QStringLiteral("disk-treemap"));
    // Without tracking, move events would arrive only while a button is held, and hover would not
    // work.
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover);
}

void DiskTreemap::setEntries(const QList<AnalyzeEntry> &entries)
{
    if (entries == m_entries) {
        return;
    }
    m_entries = entries;
    // The layout is just marked stale here; the next call to tiles() computes it.
    m_laidOut = false;
    update();
}

void DiskTreemap::setSelected(const QSet<QString> &selected)
{
    if (selected != m_selected) {
        m_selected = selected;
        update();
    }
}

void DiskTreemap::setHover(const std::optional<QString> &path)
{
    // Unlike hoverTo, this emits nothing, so a caller that passes on hover from elsewhere does not
    // get it echoed back.
    if (path != m_hover) {
        m_hover = path;
        update();
    }
}

const QList<DiskTreemap::Tile> &DiskTreemap::tiles() const
{
    // The size check stands in for a resize handler: any call after a resize lays out again. The
    // returned reference points at the cache, so it changes with the next layout.
    if (!m_laidOut || m_laidOutFor != size()) {
        m_tiles = layout(m_entries, QRectF(QPointF(0, 0), QSizeF(size())));
        m_laidOutFor = size();
        m_laidOut = true;
    }
    return m_tiles;
}

std::optional<qsizetype> DiskTreemap::tileAt(const QPointF &point) const
{
    const QList<Tile> &all = tiles();
    for (qsizetype i = 0; i < all.size(); ++i) {
        // Tests the same inset box that is painted, so the gap between neighbours belongs to
        // neither. The result is a position in tiles(), not an index into the entries.
        if (all.at(i).frame.adjusted(1, 1, -1, -1).contains(point)) {
            return i;
        }
    }
    return std::nullopt;
}

void DiskTreemap::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF dirty = event->rect();
    const QList<Tile> &all = tiles();
    const QFont symbolFont = TextStyle::title2();
    const QFont nameFont = TextStyle::callout(QFont::Bold);
    const QFont sizeFont = TextStyle::caption(QFont::Bold);
    const QFontMetricsF nameMetrics(nameFont);
    const QFontMetricsF sizeMetrics(sizeFont);
    const qreal symbolHeight = QFontMetricsF(Symbols::font(symbolFont.pointSizeF())).height();
    const QColor shadow(0, 0, 0, int(0.22 * 255));

    for (qsizetype position = 0; position < all.size(); ++position) {
        const Tile &tile = all.at(position);
        // Skips tiles outside the area to repaint. Colours depend on the position and not on what
        // was drawn before, so partial repaints match full ones.
        if (!tile.frame.intersects(dirty)) {
            continue;
        }
        const AnalyzeEntry &entry = m_entries.at(tile.index);
        const QRectF box = tile.frame.adjusted(1, 1, -1, -1);
        const QPainterPath shape = Shapes::continuousRoundedRect(box, kCornerRadius);
        painter.fillPath(shape, fill(position));

        const bool selected = m_selected.contains(entry.path);
        const Content room = content(tile.frame.size());
        if (room.symbol) {
            // A centred stack, 7 points between rows, 5 of padding, white with a soft shadow.
            const qreal nameHeight = room.text ? nameMetrics.height() : 0;
            const qreal sizeHeight = room.text ? sizeMetrics.height() : 0;
            // Without text the stack is the symbol alone. With heights of 28, 16 and 13 it is 28 +
            // 7 + 16 + 7 + 13 = 71, centred in the box.
            const qreal stack = symbolHeight + (room.text ? 7 + nameHeight + 7 + sizeHeight : 0);
            qreal y = box.center().y() - stack / 2;
            const QRectF inner = box.adjusted(5, 5, -5, -5);
            // Captures y by reference, so y has to be moved to the next row before each call. The
            // shadow goes first, one point lower, and the white text covers it.
            const auto drawText = [&](const QString &text, const QFont &font,
                                      const QFontMetricsF &metrics, qreal height) {
                const QString shown = metrics.elidedText(text, Qt::ElideMiddle, inner.width());
                const QRectF line(inner.left(), y, inner.width(), height);
                painter.setFont(font);
                painter.setPen(shadow);
                painter.drawText(line.translated(0, 1), Qt::AlignCenter, shown);
                painter.setPen(Qt::white);
                painter.drawText(line, Qt::AlignCenter, shown);
            };
            const QRectF symbolBox(inner.left(), y, inner.width(), symbolHeight);
            Symbols::paint(painter, symbolBox.translated(0, 1), symbolFor(entry, selected), shadow,
                           symbolFont.pointSizeF());
            Symbols::paint(painter, symbolBox, symbolFor(entry, selected), Qt::white,
                           symbolFont.pointSizeF());
            y += symbolHeight + 7;
            if (room.text) {
                drawText(entry.name, nameFont, nameMetrics, nameHeight);
                y += nameHeight + 7;
                drawText(sizeText(entry), sizeFont, sizeMetrics, sizeHeight);
            }
        }

        const bool hovered = !selected && m_hover == entry.path;
        if (selected || hovered) {
            const qreal width = selected ? 4 : 2;
            QPen pen(selected ? QColor(Qt::white) : Shapes::withOpacity(Qt::white, 0.75), width);
            // A stroke is centred on its path, so moving the path in by half the pen width keeps
            // the outline inside the box. The corner radius shrinks by the same amount to stay
            // parallel to the tile's edge.
            const qreal inset = width / 2;
            painter.strokePath(
                Shapes::continuousRoundedRect(box.adjusted(inset, inset, -inset, -inset),
                                              std::max<qreal>(0, kCornerRadius - inset)),
                pen);
        }
    }
}

void DiskTreemap::hoverTo(const std::optional<QString> &path)
{
    if (path == m_hover) {
        return;
    }
    // Stored before the signal, so a listener that calls setHover with the same path finds nothing
    // to change.
    m_hover = path;
    update();
    emit hoverChanged(path);
}

void DiskTreemap::mouseMoveEvent(QMouseEvent *event)
{
    const std::optional<qsizetype> at = tileAt(event->position());
    // Points in the gaps or outside the tiles clear the hover.
    hoverTo(at ? std::optional<QString>(m_entries.at(tiles().at(*at).index).path) : std::nullopt);
}

void DiskTreemap::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_onTap) {
        return;
    }
    if (const std::optional<qsizetype> at = tileAt(event->position())) {
        // A copy: the tap may replace the entries.
        const AnalyzeEntry entry = m_entries.at(tiles().at(*at).index);
        m_onTap(entry);
    }
}

void DiskTreemap::leaveEvent(QEvent *)
{
    hoverTo(std::nullopt);
}

bool DiskTreemap::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        if (const std::optional<qsizetype> at = tileAt(help->pos())) {
            const Tile &tile = tiles().at(*at);
            QToolTip::showText(help->globalPos(), plainTooltip(tooltip(m_entries.at(tile.index))),
                               this, tile.frame.toAlignedRect());
        } else {
            QToolTip::hideText();
            // Ignoring the event lets Qt offer the tooltip request to the parent widget when no
            // tile lies under the pointer.
            event->ignore();
        }
        return true;
    }
    return QWidget::event(event);
}

} // namespace kelvo
