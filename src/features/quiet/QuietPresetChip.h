#pragma once

#include "core/services/QuietPreset.h"

#include <QAbstractButton>

namespace kelvo {

// One preset as a capsule: accent-filled while the selection is exactly the preset's, else
// the chip fill.
class QuietPresetChip : public QAbstractButton
{
    Q_OBJECT
public:
    explicit QuietPresetChip(QuietPreset preset, QWidget *parent = nullptr);

    QuietPreset preset() const { return m_preset; }
    void setChosen(bool chosen);
    bool chosen() const { return m_chosen; }
    QColor labelColor() const;
    QColor fillColor() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QuietPreset m_preset;
    bool m_chosen = false;
};

} // namespace kelvo
