#include "design/WarningAlert.h"

#include "design/Fonts.h"

#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSpacerItem>

namespace kelvo::WarningAlert {
namespace {

constexpr int kMinimumWidth = 460;
constexpr const char *kProceedButton = "kelvoProceedButton";

} // namespace

std::unique_ptr<QMessageBox> build(const QString &message, const QString &informativeText,
                                   const QStringList &buttons, QWidget *parent)
{
    auto alert = std::make_unique<QMessageBox>(parent);
    alert->setIcon(QMessageBox::Warning);
    alert->setWindowTitle(QStringLiteral("Kelvo"));
    alert->setWindowModality(Qt::WindowModal);
    // Paths and engine texts are shown as written, never as markup.
    alert->setTextFormat(Qt::PlainText);
    alert->setText(message);
    alert->setInformativeText(informativeText);
    if (auto *label = alert->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"))) {
        label->setFont(Fonts::system(13, QFont::Bold));
    }
    if (auto *informative =
            alert->findChild<QLabel *>(QStringLiteral("qt_msgbox_informativelabel"))) {
        informative->setTextFormat(Qt::PlainText);
        informative->setFont(Fonts::system(11));
    }
    for (qsizetype i = 0; i < buttons.size(); ++i) {
        QPushButton *button = alert->addButton(buttons.at(i), i == 0 ? QMessageBox::RejectRole
                                                                     : QMessageBox::AcceptRole);
        if (i == 0) {
            alert->setDefaultButton(button);
            alert->setEscapeButton(button);
        } else if (i == 1) {
            alert->setProperty(kProceedButton, QVariant::fromValue<QObject *>(button));
        }
    }
    // Wide enough that a path reads on one line where it can.
    if (auto *grid = qobject_cast<QGridLayout *>(alert->layout())) {
        grid->addItem(new QSpacerItem(kMinimumWidth, 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                      grid->rowCount(), 0, 1, grid->columnCount());
    }
    return alert;
}

bool ask(const QString &message, const QString &informativeText, const QStringList &buttons,
         QWidget *parent)
{
    // The parent may go while the alert is up (a screen dropped by a tab switch); it then
    // takes the alert with it, which counts as no answer.
    QPointer<QMessageBox> alert = build(message, informativeText, buttons, parent).release();
    alert->exec();
    if (!alert) {
        return false;
    }
    const bool answer = proceeded(*alert);
    delete alert.data();
    return answer;
}

bool proceeded(const QMessageBox &alert)
{
    const QObject *proceed = alert.property(kProceedButton).value<QObject *>();
    return proceed && alert.clickedButton() == proceed;
}

} // namespace kelvo::WarningAlert
