#pragma once

#include "core/models/AnalyzeEntry.h"
#include "design/HoverListView.h"

#include <QSet>

#include <functional>
#include <optional>

namespace kelvo {

// The Disk map sidebar's list: one 45-point row per entry (symbol, name and size, the
// "Insight" badge, a trailing symbol by mode), tinted when selected or under the pointer,
// with the entry's path as its tooltip and "Show in Finder" in its menu. Rows are painted by
// one delegate, so a folder of any size costs only the rows in view.
class DiskRowList : public HoverListView
{
    Q_OBJECT
public:
    static constexpr int kRowHeight = 45;
    static constexpr int kRowSpacing = 3;

    explicit DiskRowList(QWidget *parent = nullptr);

    void setRows(const QList<AnalyzeEntry> &rows);
    // Whether rows show a selection mark, and which paths are selected.
    void showSelection(bool selecting, const QSet<QString> &selected);
    void setOnActivate(std::function<void(const AnalyzeEntry &)> activate);
    void setOnReveal(std::function<void(const QString &)> reveal);

    const QList<AnalyzeEntry> &rows() const;
    bool selecting() const { return m_selecting; }
    const QSet<QString> &selectedPaths() const { return m_selected; }
    // The trailing symbol of a row in the present mode.
    QString trailingSymbol(const AnalyzeEntry &entry) const;
    // The row's fill opacity over the accent: selected, else hovered, else none.
    qreal fillOpacity(const AnalyzeEntry &entry) const;
    // The row menu, as it is offered for the entry.
    QMenu *menuFor(const AnalyzeEntry &entry, QWidget *parent);

protected:
    std::optional<QString> hoverKey(int row) const override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    bool viewportEvent(QEvent *event) override;

private:
    class Model;
    Model *m_model;
    bool m_selecting = false;
    QSet<QString> m_selected;
    std::function<void(const AnalyzeEntry &)> m_activate;
    std::function<void(const QString &)> m_reveal;
};

} // namespace kelvo
