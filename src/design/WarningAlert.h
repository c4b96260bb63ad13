#pragma once

#include <QString>
#include <QStringList>

#include <memory>

class QMessageBox;
class QWidget;

namespace kelvo::WarningAlert {

enum class Kind { Warning, Information };

// Dresses a message box as every Kelvo alert looks: the interface font throughout, the message
// in bold over the informative text (both plain text), the symbol table's icon sized to the
// text, and the box centred on its window each time it shows.
void polish(QMessageBox &box, Kind kind);

// The modal warning alert of a destructive step: the buttons in the given order, the first
// ("Cancel") the default and the answer to Escape.
std::unique_ptr<QMessageBox> build(const QString &message, const QString &informativeText,
                                   const QStringList &buttons, QWidget *parent);

// Whether the alert was answered with its second button.
bool proceeded(const QMessageBox &alert);

// Shows the alert and waits for it; true only when the second button was chosen.
bool ask(const QString &message, const QString &informativeText, const QStringList &buttons,
         QWidget *parent);

// A small alert with one "OK" that tells the user something (why a control could not act).
// Without a parent it belongs to the active window, so it still opens centred on one.
std::unique_ptr<QMessageBox> notice(const QString &message, const QString &informativeText,
                                    QWidget *parent);
// The notice, shown without waiting; it deletes itself when closed.
QMessageBox *showNotice(const QString &message, const QString &informativeText, QWidget *parent);

// "Couldn’t open " + the address + "." – what a link or file that would not open says.
QString couldNotOpen(const QString &address);

} // namespace kelvo::WarningAlert
