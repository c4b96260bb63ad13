/*
 * Builds the card's widget tree once in the constructor and afterwards changes only its texts and
 * the symbol's colour. setHeader() writes both texts and compares them with what the labels
 * already hold, so the labels themselves are the state that title() and value() read back. The
 * column behind body() starts empty, for the card's owner to fill.
 */
#include "features/pulse/PulseCard.h"

#include "design/Fonts.h"
#include "design/KelvoFrostPanelBackground.h"
#include "design/Shapes.h"
#include "design/ShrinkingLabel.h"
#include "design/ThemeContext.h"
#include "features/pulse/PulseColors.h"
#include "features/pulse/PulseSymbol.h"

#include <QBoxLayout>

namespace kelvo {
namespace {

constexpr qreal kTextSize = 10.5;
constexpr qreal kMinimumScale = 0.68;

} // namespace

PulseCard::PulseCard(const QString &symbol, QWidget *parent) : QWidget(parent)
{
    // Cards side by side share the row evenly, whatever their texts.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Maximum);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    column->setSpacing(kSpacing);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(kHeaderSpacing);
    // Created without a parent, like the two labels; adding the header to the card's own layout
    // reparents them, and the card then deletes them with itself.
    m_symbol = new PulseSymbol(symbol, kTextSize, &ThemedLabel::ink);
    m_symbol->setObjectName(QStringLiteral("symbol"));
    m_title = new ShrinkingLabel(QString(), Fonts::system(kTextSize, QFont::Bold), kMinimumScale);
    m_title->setObjectName(QStringLiteral("title"));
    m_value = new ShrinkingLabel(
        QString(), Fonts::system(kTextSize, QFont::Medium), kMinimumScale,
        [](const KelvoThemePalette &p) { return Shapes::withOpacity(p.ink, kValueOpacity); });
    m_value->setObjectName(QStringLiteral("value"));
    m_value->setAlignment(Qt::AlignRight);
    header->addWidget(m_symbol, 0, Qt::AlignVCenter);
    header->addWidget(m_title, 0, Qt::AlignVCenter);
    // The stretch takes the spare width and pushes the value to the trailing edge; when it shrinks
    // to nothing, this fixed pixel remains.
    header->addSpacing(1);
    header->addStretch(1);
    header->addWidget(m_value, 0, Qt::AlignVCenter);
    column->addLayout(header);

    m_body = new QVBoxLayout;
    m_body->setContentsMargins(0, 0, 0, 0);
    m_body->setSpacing(kSpacing);
    column->addLayout(m_body);

    kelvoFrostPanel(this);
}

void PulseCard::setHeader(const QString &title, const QString &value)
{
    // The colour depends on the title alone, so one guard covers both. An empty first title
    // changes nothing and keeps the ink set by the constructor.
    if (m_title->text() != title) {
        m_title->setText(title);
        // Green only for the plain title; a cycle count in it takes the ink colour.
        if (title == QStringLiteral("Battery")) {
            // A function of the palette rather than a fixed colour, because the green differs
            // between dark and light themes.
            m_symbol->setColorRole(
                [](const KelvoThemePalette &p) { return PulseColors::green(p.dark()); });
        } else {
            m_symbol->setColorRole(&ThemedLabel::ink);
        }
    }
    if (m_value->text() != value) {
        m_value->setText(value);
    }
}

QString PulseCard::title() const
{
    return m_title->text();
}

QString PulseCard::value() const
{
    return m_value->text();
}

QString PulseCard::symbol() const
{
    return m_symbol->name();
}

QColor PulseCard::symbolColor() const
{
    return m_symbol->color();
}

} // namespace kelvo
