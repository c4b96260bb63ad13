#pragma once

#include "core/models/ProcessBlock.h"

#include <QListView>

namespace kelvo {

// The panel's process rows in a lazily painted list: name (cut in the middle), resident memory
// and CPU, 22 points a row, every process and no cap; each row's tooltip is plain text.
// Tells when the pointer enters or leaves it, so the panel can freeze the rows.
class PanelProcessList : public QListView
{
    Q_OBJECT
public:
    static constexpr int kRowHeight = 22;

    explicit PanelProcessList(QWidget *parent = nullptr);

    void setRows(const QList<ProcessBlock> &rows);
    const QList<ProcessBlock> &rows() const;
    // The colour of CPU figures from 50 percent up.
    void setBusyColor(const QColor &color);

signals:
    void hovered(bool inside);

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    class Model;
    class Delegate;
    Model *m_model;
    Delegate *m_delegate;
};

} // namespace kelvo
