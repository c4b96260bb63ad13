#pragma once

#include <QAbstractButton>

namespace kelvo {

// A switch-style toggle: its title at the leading edge and the switch at the trailing edge of
// the width it is given. Drawn in the window's own colours (sheets follow the system, not the
// weather); on is the system accent.
class KelvoSwitch : public QAbstractButton
{
    Q_OBJECT
public:
    static constexpr qreal kTrackWidth = 32;
    static constexpr qreal kTrackHeight = 18;

    explicit KelvoSwitch(const QString &title, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    bool m_keyboardFocus = false;
};

} // namespace kelvo
