#pragma once

#include <QColor>
#include <QWidget>

class QBoxLayout;
class QVBoxLayout;

namespace kelvo {

class PulseSymbol;
class ShrinkingLabel;

// One dashboard card on a frost panel, padded 12: a header row (symbol, bold title, the value
// at 0.78 on the trailing edge) over its content, every element 7 apart. The symbol is Pulse
// green for the exact title "Battery", else the ink colour. As tall as its content.
class PulseCard : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kPadding = 12;
    static constexpr int kSpacing = 7;
    static constexpr int kHeaderSpacing = 5;
    static constexpr qreal kValueOpacity = 0.78;

    explicit PulseCard(const QString &symbol, QWidget *parent = nullptr);

    void setHeader(const QString &title, const QString &value);
    QString title() const;
    QString value() const;
    QString symbol() const;
    // The colour the header symbol is drawn in now.
    QColor symbolColor() const;
    // Content goes here, in order.
    QVBoxLayout *body() const { return m_body; }

private:
    PulseSymbol *m_symbol;
    ShrinkingLabel *m_title;
    ShrinkingLabel *m_value;
    QVBoxLayout *m_body;
};

} // namespace kelvo
