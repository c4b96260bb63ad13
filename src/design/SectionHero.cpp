/*
 * Stacks a title over a wrapping subtitle in a column that takes the full width but no spare
 * height.
 */
#include "design/SectionHero.h"

#include "design/Fonts.h"
#include "design/ThemedLabel.h"

#include <QVBoxLayout>

namespace kelvo {

SectionHero::SectionHero(const QString &title, const QString &subtitle, QWidget *parent)
    : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 8);
    column->setSpacing(6);
    m_title = new ThemedLabel(title, Fonts::system(28, QFont::Bold));
    m_title->setObjectName(QStringLiteral("heroTitle"));
    m_subtitle = new ThemedLabel(subtitle, Fonts::system(13), &ThemedLabel::secondaryInk);
    m_subtitle->setObjectName(QStringLiteral("heroSubtitle"));
    m_subtitle->setWordWrap(true);
    m_title->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_subtitle->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    column->addWidget(m_title);
    column->addWidget(m_subtitle);
    // Maximum caps the height at the size hint, so extra room in a screen's layout goes to other
    // items instead of stretching this block.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
}

} // namespace kelvo
