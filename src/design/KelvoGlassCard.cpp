/*
 * Lays out one replaceable content widget with equal margins and attaches a frost panel behind
 * itself.
 */
#include "design/KelvoGlassCard.h"

#include "design/KelvoFrostPanelBackground.h"

#include <QVBoxLayout>

#include <cmath>

namespace kelvo {

KelvoGlassCard::KelvoGlassCard(qreal padding, QWidget *parent)
    : QWidget(parent), m_padding(padding), m_layout(new QVBoxLayout(this))
{
    // Layout margins are whole numbers, so 12.5 becomes 13, while padding() still returns 12.5.
    const int p = int(std::lround(padding));
    m_layout->setContentsMargins(p, p, p, p);
    m_layout->setSpacing(0);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
    m_panel = kelvoFrostPanel(this);
}

void KelvoGlassCard::setContent(QWidget *content)
{
    // Without this, passing the current content again would schedule it for deletion. Null empties
    // the card.
    if (m_content == content)
        return;
    if (m_content) {
        m_layout->removeWidget(m_content);
        m_content->deleteLater();
    }
    m_content = content;
    if (content)
        m_layout->addWidget(content, 0, Qt::AlignVCenter);
}

} // namespace kelvo
