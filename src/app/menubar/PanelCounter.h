#pragma once

#include <QAbstractButton>

namespace kelvo {

// A footer counter: the count in the headline font above its title in the caption font,
// leading-aligned across the width it is given.
class PanelCounter : public QAbstractButton
{
    Q_OBJECT
public:
    explicit PanelCounter(const QString &title, QWidget *parent = nullptr);

    int count() const { return m_count; }
    void setCount(int count);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    int m_count = 0;
};

} // namespace kelvo
