#pragma once

#include <QWidget>

namespace kelvo {

// The floating panel under the status item: a frameless tool window above other windows, on
// every workspace, that shows without taking focus or activating Kelvo.
class FloatingPanel : public QWidget
{
    Q_OBJECT
public:
    static constexpr qreal kCornerRadius = 16;

    // The panel takes `content` over and frames it at exactly the panel's size.
    explicit FloatingPanel(QWidget *content);

    QWidget *content() const { return m_content; }

protected:
    void resizeEvent(QResizeEvent *) override;

private:
    QWidget *m_content;
};

} // namespace kelvo
