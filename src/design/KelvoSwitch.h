#pragma once

#include <QAbstractButton>
#include <QColor>

namespace kelvo {

// A switch-style toggle: its title at the leading edge and the switch at the trailing edge of
// the width it is given. Drawn in the window's own colours (sheets follow the system, not the
// weather); on is the system accent unless a tint is set. The small size sits in headers: a
// smaller track right after its title.
class KelvoSwitch : public QAbstractButton
{
    Q_OBJECT
public:
    static constexpr qreal kTrackWidth = 32;
    static constexpr qreal kTrackHeight = 18;
    static constexpr qreal kSmallTrackWidth = 26;
    static constexpr qreal kSmallTrackHeight = 15;
    static constexpr qreal kSmallGap = 6;

    explicit KelvoSwitch(const QString &title, QWidget *parent = nullptr);

    // The colour of the track while on.
    void setTint(const QColor &tint);
    QColor tint() const { return m_tint; }
    // The small control size: a smaller track right after the title, sized to fit.
    void setSmall(bool small);
    bool isSmall() const { return m_small; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // The track and knob alone, drawn into `track` (rows of a list paint their switches); on is
    // `tint`, the system accent when none is given.
    static void paintTrack(QPainter &painter, const QRectF &track, bool on, bool down, bool dark,
                           const QColor &tint = QColor());

protected:
    void paintEvent(QPaintEvent *) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    QSizeF track() const;
    qreal gap() const;

    bool m_keyboardFocus = false;
    bool m_small = false;
    QColor m_tint;
};

} // namespace kelvo
