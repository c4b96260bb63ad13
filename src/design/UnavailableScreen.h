#pragma once

#include <QWidget>

namespace kelvo {

class SectionHero;
class ThemedLabel;

// The stand-in for a screen this build of Kelvo does not have yet: its title, and a card that
// says so plainly.
class UnavailableScreen : public QWidget
{
    Q_OBJECT
public:
    // `subtitle` may be empty.
    UnavailableScreen(const QString &title, const QString &subtitle = {},
                      QWidget *parent = nullptr);

    QString title() const { return m_title; }
    // "<title> isn’t available yet."
    static QString message(const QString &title);
    ThemedLabel *messageLabel() const { return m_message; }

private:
    QString m_title;
    ThemedLabel *m_message;
};

} // namespace kelvo
