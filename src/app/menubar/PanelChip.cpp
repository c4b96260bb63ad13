/*
 * Paints a capsule behind a child label, with the layout's margins as the padding. The label holds
 * the only copy of the text: setText() writes it there and derives the tooltip, and text() reads
 * it back.
 */
#include "app/menubar/PanelChip.h"

#include "design/Fonts.h"
#include "design/PlainToolTip.h"
#include "design/Shapes.h"
#include "design/ShrinkingLabel.h"
#include "design/ThemeContext.h"

#include <QHBoxLayout>
#include <QPainter>

namespace kelvo {

PanelChip::PanelChip(const QString &text, QWidget *parent) : QWidget(parent)
{
    m_label = new ShrinkingLabel(QString(), Fonts::system(10, QFont::Medium), 0.75);
    m_label->setBox(ShrinkingLabel::Box::Glyphs);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(6, 3, 6, 3);
    row->addWidget(m_label);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Goes through setText() so that the first text gets its tooltip too.
    setText(text);
}

QString PanelChip::text() const
{
    return m_label->text();
}

void PanelChip::setText(const QString &text)
{
    m_label->setText(text);
    setToolTip(text.isEmpty() ? QString() : plainToolTip(text));
}

void PanelChip::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Covers the whole widget; the label is a child and is drawn on top.
    p.fillPath(Shapes::capsule(QRectF(rect())),
               Shapes::withOpacity(ThemeContext::shared().palette().ink, 0.09));
}

} // namespace kelvo
