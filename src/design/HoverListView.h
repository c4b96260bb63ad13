#pragma once

#include <QListView>
#include <QString>

#include <optional>

namespace kelvo {

// A list whose rows are painted over the backdrop (no frame, fill, selection or focus of its
// own, the slim scroll bar) and that follows the row under the pointer by the row's key (an
// app, an item, a path), so its delegate can paint the hover fill without a widget per row.
class HoverListView : public QListView
{
    Q_OBJECT
public:
    explicit HoverListView(QWidget *parent = nullptr);

    const std::optional<QString> &hover() const { return m_hover; }
    // Shows the hover the screen names, without announcing it.
    void setHover(const std::optional<QString> &key);

signals:
    // The pointer moved onto another row's key, or off every row.
    void hoverChanged(const std::optional<QString> &key);

protected:
    // The key of the row that shows hover; nothing for rows that show none.
    virtual std::optional<QString> hoverKey(int row) const = 0;

    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    bool viewportEvent(QEvent *event) override;

private:
    void hoverTo(const std::optional<QString> &key);

    std::optional<QString> m_hover;
};

} // namespace kelvo
