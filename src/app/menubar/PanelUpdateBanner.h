#pragma once

#include <QAbstractButton>

namespace kelvo {

// The panel's update banner: the release text beside a download symbol, in the bold caption
// font, across the panel's width on its glass.
class PanelUpdateBanner : public QAbstractButton
{
    Q_OBJECT
public:
    explicit PanelUpdateBanner(QWidget *parent = nullptr);

    void setTitle(const QString &title);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;
};

} // namespace kelvo
