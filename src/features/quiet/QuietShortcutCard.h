#pragma once

#include <QAbstractButton>

namespace kelvo {

class ClampedLabel;
class SymbolLabel;

// A shortcut into another screen: a card with the symbol and title over a two-line
// description. Clicking anywhere on it runs its action.
class QuietShortcutCard : public QAbstractButton
{
    Q_OBJECT
public:
    QuietShortcutCard(const QString &title, const QString &symbol, const QString &description,
                      QWidget *parent = nullptr);

    QString title() const;
    QString description() const;
    QString symbol() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QWidget *m_body;
    SymbolLabel *m_title;
    ClampedLabel *m_description;
};

} // namespace kelvo
