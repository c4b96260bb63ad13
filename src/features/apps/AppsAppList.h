#pragma once

#include "core/models/SoftwareApp.h"
#include "design/HoverListView.h"

#include <QSet>

#include <optional>

namespace kelvo {

// The uninstall pane's list: one 60-point row per app (its icon, its name over its details,
// the selection mark), a hairline under each, tinted under the pointer (0.14) or when
// selected (0.06). Rows are painted by one delegate, so only the rows in view cost anything;
// a click anywhere on a row toggles it.
class AppsAppList : public HoverListView
{
    Q_OBJECT
public:
    static constexpr int kRowHeight = 60;

    explicit AppsAppList(QWidget *parent = nullptr);

    void setApps(const QList<SoftwareApp> &apps);
    const QList<SoftwareApp> &apps() const;
    void setSelected(const QSet<QString> &keys);

    // The row's tint of white: hover wins over selection.
    qreal fillOpacity(const SoftwareApp &app) const;
    bool isSelected(const SoftwareApp &app) const;
    // The row's tooltip: the path, else the name.
    static QString toolTipFor(const SoftwareApp &app);
    // The row's rectangle for the app at `index`, in viewport coordinates.
    QRect rowRect(int index) const;

signals:
    void rowClicked(const QString &key);

protected:
    std::optional<QString> hoverKey(int row) const override;
    bool viewportEvent(QEvent *event) override;

private:
    class Model;
    Model *m_model;
    QSet<QString> m_selected;
};

} // namespace kelvo
