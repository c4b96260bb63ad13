/*
 * Keeps one list of options and shows the current one on a button and as the checked entry of its
 * menu. Both ways of changing it go through setCurrent(), but choose(), used by the menu, also
 * emits chosen(); so an owner can write a stored value back with setCurrent() without hearing
 * itself.
 */
#include "features/settings/SettingsPicker.h"

#include "design/BorderedButton.h"
#include "design/Fonts.h"
#include "design/KelvoMenuStyle.h"
#include "design/Symbols.h"
#include "design/ThemeContext.h"
#include "design/ThemedLabel.h"

#include <QAction>
#include <QActionGroup>
#include <QHBoxLayout>
#include <QMenu>

namespace kelvo {

SettingsPicker::SettingsPicker(const QString &label, QList<Option> options, QWidget *parent)
    : QWidget(parent), m_options(std::move(options))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    m_label = new ThemedLabel(label, Fonts::system(13), &ThemedLabel::ink, this);
    row->addWidget(m_label);
    m_button = new BorderedButton(QString(), QString(), BorderedButton::Style::Bordered,
                                  BorderedButton::ControlSize::Regular, this);
    m_button->setAccessibleDescription(label);
    row->addWidget(m_button);
    row->addStretch(1);

    m_menu = new QMenu(this);
    KelvoMenuStyle::apply(m_menu);
    // The group is exclusive by default, so the menu shows one check mark.
    auto *group = new QActionGroup(m_menu);
    for (const Option &option : std::as_const(m_options)) {
        QAction *action = m_menu->addAction(option.title);
        action->setData(option.value);
        action->setCheckable(true);
        group->addAction(action);
        if (!option.symbol.isEmpty()) {
            action->setIcon(Symbols::icon(option.symbol, ThemeContext::shared().palette().ink));
        }
        connect(action, &QAction::triggered, this, [this, value = option.value] { choose(value); });
    }
    connect(m_button, &QAbstractButton::clicked, this,
            [this] { m_menu->popup(m_button->mapToGlobal(QPoint(0, m_button->height()))); });
    // Without options the picker stays blank, with an empty current().
    if (!m_options.isEmpty()) {
        setCurrent(m_options.first().value);
    }
}

void SettingsPicker::setCurrent(const QString &value)
{
    qsizetype index = 0;
    for (qsizetype i = 0; i < m_options.size(); ++i) {
        if (m_options.at(i).value == value) {
            index = i;
            break;
        }
    }
    if (m_options.isEmpty()) {
        return;
    }
    const Option &option = m_options.at(index);
    m_current = option.value;
    m_button->setTitle(option.title);
    m_button->setSymbol(option.symbol);
    // Actions were added in the order of the options, one for each, so an index counts for both
    // lists.
    const QList<QAction *> actions = m_menu->actions();
    for (qsizetype i = 0; i < actions.size(); ++i) {
        actions.at(i)->setChecked(i == index);
    }
}

void SettingsPicker::choose(const QString &value)
{
    setCurrent(value);
    // Sends m_current and not the argument: for options cool, max and auto, an unknown value shows
    // cool and sends cool.
    emit chosen(m_current);
}

} // namespace kelvo
