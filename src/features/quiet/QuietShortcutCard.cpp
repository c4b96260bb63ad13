/*
 * Makes a button whose whole look comes from a glass card laid inside it. The card holds the
 * symbol, title and description, while the button around it supplies focus and clicks. The getters
 * read from the labels and the size hints from the card, so they follow what is on show.
 */
#include "features/quiet/QuietShortcutCard.h"

#include "design/ClampedLabel.h"
#include "design/KelvoGlassCard.h"
#include "design/TextStyle.h"
#include "design/ThemedLabel.h"

#include <QVBoxLayout>

namespace kelvo {

QuietShortcutCard::QuietShortcutCard(const QString &title, const QString &symbol,
                                     const QString &description, QWidget *parent)
    : QAbstractButton(parent)
{
    setText(title);
    setAccessibleName(title);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    auto *card = new KelvoGlassCard(16, this);
    // Without this the card would take the mouse presses and the button beneath would not be
    // clicked.
    card->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Labels inside draw in the window's text colour, not a button's.
    card->setBackgroundRole(QPalette::Window);
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    m_title = new SymbolLabel(symbol, title, TextStyle::headline());
    m_title->setObjectName(QStringLiteral("quiet-shortcut-title"));
    column->addWidget(m_title, 0, Qt::AlignLeft);
    m_description = new ClampedLabel(description, TextStyle::body(), 2, &ThemedLabel::secondaryInk);
    m_description->setObjectName(QStringLiteral("quiet-shortcut-description"));
    column->addWidget(m_description);
    card->setContent(content);
    m_body = card;

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(card);
}

QString QuietShortcutCard::title() const
{
    return m_title->text();
}

QString QuietShortcutCard::description() const
{
    return m_description->text();
}

QString QuietShortcutCard::symbol() const
{
    return m_title->symbol();
}

QSize QuietShortcutCard::sizeHint() const
{
    return m_body->sizeHint();
}

QSize QuietShortcutCard::minimumSizeHint() const
{
    // The width may be squeezed down to 10, but the height stays at what the card asks for.
    return {10, m_body->sizeHint().height()};
}

// QAbstractButton leaves this pure virtual, so it must be defined. It is empty because the card, a
// child widget, does the painting; the text set on the button is therefore not drawn a second
// time.
void QuietShortcutCard::paintEvent(QPaintEvent *)
{
}

} // namespace kelvo
