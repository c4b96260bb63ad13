#pragma once

#include <QString>
#include <QStringList>

#include <memory>

class QMessageBox;
class QWidget;

namespace kelvo::WarningAlert {

// The modal warning alert of a destructive step: the message in bold over the informative
// text, both plain text, and the buttons in the given order, the first ("Cancel") the default
// and the answer to Escape.
std::unique_ptr<QMessageBox> build(const QString &message, const QString &informativeText,
                                   const QStringList &buttons, QWidget *parent);

// Whether the alert was answered with its second button.
bool proceeded(const QMessageBox &alert);

// Shows the alert and waits for it; true only when the second button was chosen.
bool ask(const QString &message, const QString &informativeText, const QStringList &buttons,
         QWidget *parent);

} // namespace kelvo::WarningAlert
