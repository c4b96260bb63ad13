#pragma once

#include "app/menubar/MenuBarReadings.h"
#include "app/menubar/PanelGlass.h"
#include "core/models/MetricGraphStyle.h"
#include "design/MetricSparkline.h"

namespace kelvo {

class ShrinkingLabel;

// One metric card of the panel: title and subtitle, the large reading, the history graph taking
// the height that is left, and a detail line, padded 9 on the panel's glass.
class MetricCard : public PanelGlass
{
    Q_OBJECT
public:
    explicit MetricCard(QWidget *parent = nullptr);

    void set(const MenuBarReadings::Card &card, MetricGraphStyle style, const QColor &tint,
             const MetricSparkline::Series &samples, bool percentage);

    ShrinkingLabel *title() const { return m_title; }
    ShrinkingLabel *subtitle() const { return m_subtitle; }
    ShrinkingLabel *value() const { return m_value; }
    ShrinkingLabel *detail() const { return m_detail; }
    MetricSparkline *graph() const { return m_graph; }

private:
    ShrinkingLabel *m_title;
    ShrinkingLabel *m_subtitle;
    ShrinkingLabel *m_value;
    MetricSparkline *m_graph;
    ShrinkingLabel *m_detail;
};

} // namespace kelvo
