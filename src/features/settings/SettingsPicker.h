#pragma once

#include <QList>
#include <QString>
#include <QWidget>

class QMenu;

namespace kelvo {

class BorderedButton;
class ThemedLabel;

// A labelled choice among a few options: the label, then a bordered button that shows the
// current option and opens a menu of all of them, the current one checked.
class SettingsPicker : public QWidget
{
    Q_OBJECT
public:
    struct Option
    {
        QString title;
        QString symbol; // may be empty
        QString value;
    };

    SettingsPicker(const QString &label, QList<Option> options, QWidget *parent = nullptr);

    const QList<Option> &options() const { return m_options; }
    QString current() const { return m_current; }
    // Shows the option with this value; an unknown value shows the first.
    void setCurrent(const QString &value);
    // Chooses an option as the user would: shows it and sends chosen().
    void choose(const QString &value);

    BorderedButton *button() const { return m_button; }
    QMenu *menu() const { return m_menu; }

signals:
    void chosen(const QString &value);

private:
    QList<Option> m_options;
    QString m_current;
    ThemedLabel *m_label;
    BorderedButton *m_button;
    QMenu *m_menu;
};

} // namespace kelvo
