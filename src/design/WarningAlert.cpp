/*
 * Makes and runs the message boxes for warnings and notices. build() and notice() set the texts
 * first, then call polish() for fonts, icon and centring, and widen() last, once the box has its
 * contents. ask() runs a built alert to its end and reads the result through proceeded(), which
 * relies on a property that build() left on the box. showNotice() opens a notice and returns at
 * once. Ownership travels in a unique_ptr until ask() or showNotice() releases it.
 */
#include "design/WarningAlert.h"

#include "design/Fonts.h"
#include "design/Symbols.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSpacerItem>

#include <cmath>

namespace kelvo::WarningAlert {
namespace {

constexpr int kWarningMinimumWidth = 460;
constexpr int kNoticeMinimumWidth = 380;
constexpr const char *kProceedButton = "kelvoProceedButton";
constexpr const char *kPolished = "kelvoAlertPolished";

// Puts the box in the middle of its window once its size is known.
class Centring : public QObject
{
public:
    using QObject::QObject;

protected:
    // Acts on the box's Show event and returns false, so the box still handles the event itself. A
    // box without a parent, or whose window is hidden, keeps the position it was given.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show) {
            auto *box = static_cast<QWidget *>(watched);
            QWidget *owner = box->parentWidget() ? box->parentWidget()->window() : nullptr;
            if (owner && owner->isVisible()) {
                // The size has to be settled before the frame is measured, or the box would be
                // centred by an outdated size. For an owner frame at (100, 100) of 800 by 600 the
                // centre is (499, 399), and a box frame of 460 by 200 then goes to (270, 300).
                box->adjustSize();
                const QRect frame = owner->frameGeometry();
                QRect placed(QPoint(0, 0), box->frameGeometry().size());
                placed.moveCenter(frame.center());
                box->move(placed.topLeft());
            }
        }
        return false;
    }
};

// A spacer without height, in a new last row across all columns, forces the grid to at least this
// width. QMessageBox lays out its grid anew when the informative text is set, which would drop the
// spacer, so call this after the texts are in place.
void widen(QMessageBox &box, int width)
{
    if (auto *grid = qobject_cast<QGridLayout *>(box.layout())) {
        grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                      grid->rowCount(), 0, 1, grid->columnCount());
    }
}

} // namespace

void polish(QMessageBox &box, Kind kind)
{
    box.setFont(Fonts::system(13));
    box.setTextFormat(Qt::PlainText);
    const QFont heading = Fonts::system(13, QFont::Bold);
    const QFont detail = Fonts::system(11);
    // These are the object names Qt gives its own labels inside the box. If a label is not found,
    // it simply keeps the font set on the whole box above.
    if (auto *label = box.findChild<QLabel *>(QStringLiteral("qt_msgbox_label"))) {
        label->setFont(heading);
    }
    // Qt creates this label once there is an informative text, so polish() must run after
    // setInformativeText() for the smaller font to reach it.
    if (auto *informative = box.findChild<QLabel *>(QStringLiteral("qt_msgbox_informativelabel"))) {
        informative->setTextFormat(Qt::PlainText);
        informative->setFont(detail);
    }
    // As tall as the heading with the first line under it.
    const int side = QFontMetrics(heading).height() + QFontMetrics(detail).height();
    const bool warning = kind == Kind::Warning;
    const QString symbol =
        warning ? QStringLiteral("exclamationmark.triangle") : QStringLiteral("info.circle.fill");
    const QColor tint = warning ? QColor(0xF5, 0xA6, 0x23) : QColor(0x0A, 0x84, 0xFF);
    const QIcon icon = Symbols::icon(symbol, tint);
    if (!icon.isNull()) {
        const qreal dpr = box.devicePixelRatioF();
        // The side is in logical pixels and the ratio adds the detail: a side of 30 at a ratio of
        // 2 asks for up to 60 by 60 real pixels, still shown as 30 by 30.
        QPixmap pixmap = icon.pixmap(QSize(side, side), dpr);
        box.setIconPixmap(pixmap);
    } else {
        box.setIcon(QMessageBox::NoIcon); // a missing icon never breaks the alert
    }
    // The property marks a box that already has its filter, so polishing it again renews fonts and
    // icon without stacking a second one. The filter is a child of the box and goes with it.
    if (!box.property(kPolished).toBool()) {
        box.setProperty(kPolished, true);
        box.installEventFilter(new Centring(&box));
    }
}

std::unique_ptr<QMessageBox> build(const QString &message, const QString &informativeText,
                                   const QStringList &buttons, QWidget *parent)
{
    auto alert = std::make_unique<QMessageBox>(parent);
    alert->setWindowTitle(QStringLiteral("Kelvo"));
    alert->setWindowModality(Qt::WindowModal);
    // Paths and engine texts are shown as written, never as markup.
    alert->setTextFormat(Qt::PlainText);
    alert->setText(message);
    alert->setInformativeText(informativeText);
    polish(*alert, Kind::Warning);
    // Position decides meaning: with "Cancel", "Delete", "Archive", the first is default and
    // Escape, the second is remembered as the one to proceed with, and the third closes the alert
    // without counting as proceeding.
    for (qsizetype i = 0; i < buttons.size(); ++i) {
        QPushButton *button = alert->addButton(buttons.at(i), i == 0 ? QMessageBox::RejectRole
                                                                     : QMessageBox::AcceptRole);
        if (i == 0) {
            alert->setDefaultButton(button);
            alert->setEscapeButton(button);
        } else if (i == 1) {
            // Stored as a plain QObject pointer, the same type proceeded() reads back; the two
            // must stay in step.
            alert->setProperty(kProceedButton, QVariant::fromValue<QObject *>(button));
        }
    }
    // Wide enough that a path reads on one line where it can.
    widen(*alert, kWarningMinimumWidth);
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
    // The answer is read before the box is deleted, since both the clicked button and the property
    // live in it.
    const bool answer = proceeded(*alert);
    delete alert.data();
    return answer;
}

bool proceeded(const QMessageBox &alert)
{
    // An alert built with fewer than two buttons lacks the property, which reads as null and gives
    // false.
    const QObject *proceed = alert.property(kProceedButton).value<QObject *>();
    return proceed && alert.clickedButton() == proceed;
}

std::unique_ptr<QMessageBox> notice(const QString &message, const QString &informativeText,
                                    QWidget *parent)
{
    if (!parent) {
        parent = QApplication::activeWindow();
    }
    // The box belongs to the top-level window rather than to the control passed in, so it outlives
    // a control that is removed while the notice is up. With no parent and no active window it
    // stands alone.
    auto box = std::make_unique<QMessageBox>(parent ? parent->window() : nullptr);
    box->setWindowTitle(QStringLiteral("Kelvo"));
    box->setTextFormat(Qt::PlainText);
    box->setText(message);
    box->setInformativeText(informativeText);
    polish(*box, Kind::Information);
    box->setStandardButtons(QMessageBox::Ok);
    widen(*box, kNoticeMinimumWidth);
    return box;
}

QMessageBox *showNotice(const QString &message, const QString &informativeText, QWidget *parent)
{
    QMessageBox *box = notice(message, informativeText, parent).release();
    // From here the box owns itself, so the returned pointer is good only until the notice closes;
    // a caller that keeps it longer needs a QPointer.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(box->parentWidget() ? Qt::WindowModal : Qt::ApplicationModal);
    box->open();
    return box;
}

QString couldNotOpen(const QString &address)
{
    return QStringLiteral("Couldn’t open ") + address + QLatin1Char('.');
}

} // namespace kelvo::WarningAlert
