/*
 * Builds a placeholder page as one column: a hero with title and subtitle, a glass card below it,
 * and a stretch. The card holds a row with a painted symbol beside two stacked labels, the first
 * of which takes its sentence from message(). All of it is put together in the constructor;
 * afterwards the symbol repaints itself when the theme changes.
 */
#include "design/UnavailableScreen.h"

#include "design/Fonts.h"
#include "design/KelvoGlassCard.h"
#include "design/SectionHero.h"
#include "design/Symbols.h"
#include "design/ThemeContext.h"
#include "design/ThemedLabel.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace kelvo {
namespace {

// The accent-coloured symbol at the head of the card.
class CardSymbol : public QWidget
{
public:
    explicit CardSymbol(QWidget *parent) : QWidget(parent)
    {
        setFixedSize(30, 30);
        // update() has several overloads, so qOverload picks the one without arguments. Naming
        // this widget as receiver ends the connection when it is destroyed.
        connect(&ThemeContext::shared(), &ThemeContext::changed, this,
                qOverload<>(&QWidget::update));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        Symbols::paint(p, QRectF(rect()), QStringLiteral("rectangle.dashed"),
                       ThemeContext::shared().palette().accent, 18);
    }
};

} // namespace

QString UnavailableScreen::message(const QString &title)
{
    return title + QStringLiteral(" isn’t available yet.");
}

UnavailableScreen::UnavailableScreen(const QString &title, const QString &subtitle, QWidget *parent)
    : QWidget(parent), m_title(title)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(18);
    auto *hero = new SectionHero(title, subtitle, this);
    // A hidden label takes no room in a layout, so an empty subtitle leaves no blank line.
    hero->subtitleLabel()->setVisible(!subtitle.isEmpty());
    column->addWidget(hero);

    auto *card = new KelvoGlassCard(18, this);
    card->setObjectName(QStringLiteral("unavailable-card"));
    auto *content = new QWidget(card);
    auto *row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(14);
    row->addWidget(new CardSymbol(content), 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    // Created without a parent: addLayout() below hands both labels to the widget that owns the
    // row, which then deletes them.
    m_message = new ThemedLabel(message(title), Fonts::system(14, QFont::DemiBold));
    m_message->setObjectName(QStringLiteral("unavailable-message"));
    auto *detail = new ThemedLabel(QStringLiteral("This part of Kelvo comes in a later update."),
                                   Fonts::system(12), &ThemedLabel::secondaryInk);
    detail->setWordWrap(true);
    texts->addWidget(m_message);
    texts->addWidget(detail);
    row->addLayout(texts, 1);
    card->setContent(content);
    column->addWidget(card);
    // Takes up the spare height, so the hero and card stay at the top.
    column->addStretch(1);
}

} // namespace kelvo
