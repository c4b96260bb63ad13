/*
 * Makes styled push buttons and dims a widget's text; a button belongs to the parent passed in, so
 * with a null parent the caller owns it.
 */
#include "design/SheetControls.h"

#include "design/TextStyle.h"

#include <QPushButton>

namespace kelvo::SheetControls {

QPushButton *defaultButton(const QString &title, QWidget *parent)
{
    auto *button = new QPushButton(title, parent);
    button->setDefault(true);
    button->setAutoDefault(true);
    button->setFont(TextStyle::body());
    button->setStyleSheet(QStringLiteral(
        "QPushButton { background: #007AFF; color: white; border: none; border-radius: 6px;"
        " padding: 4px 18px; }"
        "QPushButton:pressed { background: #0062CC; }"
        "QPushButton:disabled { background: rgba(0, 122, 255, 0.45); }"));
    return button;
}

QPushButton *button(const QString &title, QWidget *parent)
{
    auto *button = new QPushButton(title, parent);
    // A QPushButton inside a QDialog is auto-default unless told otherwise, and would then take
    // Return from the default button while it has the focus.
    button->setAutoDefault(false);
    button->setFont(TextStyle::body());
    // 3px of padding plus the 1px border equals the default button's 4px of padding, so the two
    // stand equally tall.
    button->setStyleSheet(QStringLiteral(
        "QPushButton { background: white; color: black; border: 1px solid rgba(0, 0, 0, 0.16);"
        " border-radius: 6px; padding: 3px 14px; }"
        "QPushButton:pressed { background: #E6E6E6; }"
        "QPushButton:disabled { color: rgba(0, 0, 0, 0.3); background: rgba(255, 255, 255, 0.6); "
        "}"));
    return button;
}

void useSecondaryText(QWidget *widget)
{
    QPalette palette = widget->palette();
    QColor ink = palette.color(QPalette::WindowText);
    // Replaces the alpha rather than multiplying it, so a second call gives the same colour.
    ink.setAlphaF(0.55f);
    palette.setColor(QPalette::WindowText, ink);
    widget->setPalette(palette);
}

} // namespace kelvo::SheetControls
