#pragma once

#include <QFrame>
#include <QPointer>

namespace kelvo {

// A popover: a pop-up frame on a rounded panel in the window's appearance, under the control it
// belongs to. The platform closes it on a click elsewhere or Escape; `dismissed` says so, and the
// click that closed it goes no further (so a chip that toggles it does not open it again).
class PulsePopover : public QFrame
{
    Q_OBJECT
public:
    static constexpr int kPadding = 12;
    static constexpr qreal kRadius = 10;

    // Takes `content`.
    PulsePopover(QWidget *content, QWidget *parent);

    // Shows it under the anchor, centred on it and kept on the anchor's screen.
    void popUp(QWidget *anchor);
    QWidget *content() const { return m_content; }

signals:
    void dismissed();

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QWidget *m_content;
};

} // namespace kelvo
