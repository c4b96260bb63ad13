/*
 * Sets two themed labels in a row and paints a capsule in the theme's frost tint behind them,
 * reading the tint afresh on each paint so that a theme change needs just an update.
 */
#include "features/quiet/QuietSectionHeader.h"

#include "design/Shapes.h"
#include "design/TextStyle.h"
#include "design/ThemeContext.h"
#include "design/ThemedLabel.h"

#include <QHBoxLayout>
#include <QPainter>

namespace kelvo {

QuietSectionHeader::QuietSectionHeader(const QString &title, const QString &description,
                                       QWidget *parent)
    : QWidget(parent), m_title(new ThemedLabel(title, TextStyle::headline())),
      m_description(new ThemedLabel(description, TextStyle::caption(), &ThemedLabel::secondaryInk))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 7, 12, 7);
    row->setSpacing(8);
    row->addWidget(m_title, 0, Qt::AlignVCenter);
    row->addWidget(m_description, 0, Qt::AlignVCenter);
    // Maximum lets the header shrink but not grow past its size hint, so the capsule hugs its
    // text.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    connect(&ThemeContext::shared(), &ThemeContext::changed, this, qOverload<>(&QWidget::update));
}

void QuietSectionHeader::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Child widgets paint after their parent, so the labels land on top of this fill.
    p.fillPath(Shapes::capsule(QRectF(rect())),
               Shapes::withOpacity(ThemeContext::shared().palette().frostTint, 0.94));
}

} // namespace kelvo
