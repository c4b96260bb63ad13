#pragma once

#include "design/PaintCache.h"

#include <QColor>
#include <QWidget>

#include <functional>

namespace kelvo {

struct KelvoThemePalette;

// A system symbol on its own, in a colour taken from the current palette on every paint.
class PulseSymbol : public QWidget
{
    Q_OBJECT
public:
    using ColorRole = std::function<QColor(const KelvoThemePalette &)>;

    PulseSymbol(const QString &name, qreal pointSize, ColorRole role, QWidget *parent = nullptr);

    QString name() const { return m_name; }
    void setColorRole(ColorRole role);
    QColor color() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QString m_name;
    qreal m_pointSize;
    ColorRole m_role;
    PaintCache m_picture; // the backdrop behind repaints it far more often than it changes
};

} // namespace kelvo
