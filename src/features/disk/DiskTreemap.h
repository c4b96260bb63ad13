#pragma once

#include "core/models/AnalyzeEntry.h"

#include <QColor>
#include <QList>
#include <QRectF>
#include <QSet>
#include <QWidget>

#include <functional>
#include <optional>

namespace kelvo {

// The Disk map's treemap: each row a rounded tile whose area follows its size, laid out by
// halving the area again and again along its longer side. One widget paints every tile and
// does its own hit test, hover, tooltips and accessible names.
class DiskTreemap : public QWidget
{
    Q_OBJECT
public:
    struct Tile
    {
        qsizetype index; // into the entries laid out
        QRectF frame;
    };
    // What a tile's box has room for.
    struct Content
    {
        bool symbol = false;
        bool text = false; // the name and the size
    };

    static constexpr qreal kCornerRadius = 10;

    // The tiles of entries[begin, end) in the rectangle, in the order of the entries; a side
    // of 2 points or less gets none.
    static QList<Tile> layout(const QList<AnalyzeEntry> &entries, const QRectF &area);
    static Content content(const QSizeF &box);
    // The fill of the tile at this position of the layout.
    static QColor fill(qsizetype position);
    // "≥ " for a size the engine marks as a lower bound.
    static QString sizeText(const AnalyzeEntry &entry);
    static QString symbolFor(const AnalyzeEntry &entry, bool selected);
    // The tooltip and the accessible name of a tile.
    static QString tooltip(const AnalyzeEntry &entry);
    static QString accessibleName(const AnalyzeEntry &entry);
    // Outside text (a name, a path) as a tooltip that shows it as written, never as markup.
    static QString plainTooltip(const QString &text);

    explicit DiskTreemap(QWidget *parent = nullptr);

    void setEntries(const QList<AnalyzeEntry> &entries);
    void setSelected(const QSet<QString> &selected);
    void setHover(const std::optional<QString> &path);
    void setOnTap(std::function<void(const AnalyzeEntry &)> onTap) { m_onTap = std::move(onTap); }

    const QList<AnalyzeEntry> &entries() const { return m_entries; }
    const std::optional<QString> &hover() const { return m_hover; }
    // The tiles for the widget's present size (kept while entries and size stay the same).
    const QList<Tile> &tiles() const;
    // The tile under a point, if any.
    std::optional<qsizetype> tileAt(const QPointF &point) const;

signals:
    void hoverChanged(const std::optional<QString> &path);

protected:
    void paintEvent(QPaintEvent *) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *) override;
    bool event(QEvent *event) override;

private:
    void hoverTo(const std::optional<QString> &path);

    QList<AnalyzeEntry> m_entries;
    QSet<QString> m_selected;
    std::optional<QString> m_hover;
    std::function<void(const AnalyzeEntry &)> m_onTap;
    mutable QList<Tile> m_tiles;
    mutable QSize m_laidOutFor;
    mutable bool m_laidOut = false;
};

} // namespace kelvo
