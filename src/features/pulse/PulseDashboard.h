#pragma once

#include "core/models/MetricGraphStyle.h"
#include "features/pulse/PulseCardText.h"

#include <QColor>
#include <QWidget>

#include <optional>

class QBoxLayout;
class QLabel;

namespace kelvo {

class PulseCard;
class ThemedLabel;
struct PulseFrame;

// The Pulse dashboard: two rows of cards, each row 152 high, 12 apart. Text sizes are Qt points,
// a third larger than the layout's points at 96 dpi, so a row grows where its cards need more. The
// first row is the health strip ((W − 36) × 0.4 wide) beside the CPU, GPU and Memory cards; the
// second holds the Battery, Free Space, Network and Thermal cards. Every text keeps to one line,
// shrinking to 0.68 of 10.5 points before it is cut.
class PulseDashboard : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kRowHeight = 152;
    static constexpr int kGap = 12;
    static constexpr qreal kTextSize = 10.5;
    static constexpr qreal kMinimumScale = 0.68;

    // What the cards show.
    struct Inputs
    {
        const PulseFrame *frame = nullptr;
        std::optional<StatusSnapshot> snapshot;
        std::optional<QString> publicIP;
        MetricGraphStyle style = MetricGraphStyle::Area;
        bool dark = false;
        QColor accent;
    };

    // Takes the health strip, which opens the first row.
    explicit PulseDashboard(QWidget *strip, QWidget *parent = nullptr);

    // The health strip's width in a row `rowWidth` wide.
    static int stripWidth(int rowWidth);
    // The strip's slot, where the health strip goes.
    QWidget *strip() const { return m_strip; }
    PulseCard *card(const QString &name) const;

    void refresh(const Inputs &inputs);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    struct Graph;
    void buildFirstRow(QBoxLayout *row, QWidget *strip);
    void buildSecondRow(QBoxLayout *row);

    QWidget *m_strip = nullptr;
    PulseCard *m_cpu = nullptr;
    PulseCard *m_gpu = nullptr;
    PulseCard *m_memory = nullptr;
    PulseCard *m_battery = nullptr;
    PulseCard *m_disk = nullptr;
    PulseCard *m_network = nullptr;
    PulseCard *m_thermal = nullptr;
};

} // namespace kelvo
