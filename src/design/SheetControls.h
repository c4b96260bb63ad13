#pragma once

#include <QString>

class QPushButton;
class QWidget;

// Pieces of the sheets, which are drawn in the system's colours rather than the weather's.
namespace kelvo::SheetControls {

// The platform's default button: the system accent with light text; it answers Return.
QPushButton *defaultButton(const QString &title, QWidget *parent = nullptr);

// The platform's ordinary push button beside it: a light bezel with a hairline edge; dimmed
// while disabled.
QPushButton *button(const QString &title, QWidget *parent = nullptr);

// The system's secondary text colour: the window text at reduced strength.
void useSecondaryText(QWidget *widget);

} // namespace kelvo::SheetControls
