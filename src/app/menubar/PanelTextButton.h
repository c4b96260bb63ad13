#pragma once

#include <QAbstractButton>

namespace kelvo {

// A title in the callout font without chrome, bold while it marks the current choice.
class PanelTextButton : public QAbstractButton
{
    Q_OBJECT
public:
    explicit PanelTextButton(const QString &title, QWidget *parent = nullptr);

    bool bold() const { return m_bold; }
    void setBold(bool bold);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QFont titleFont() const;
    bool m_bold = false;
};

} // namespace kelvo
