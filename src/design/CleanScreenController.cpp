/*
 * Covers each screen with a black window and filters the application's input until the mode ends.
 * show() builds the panels, installs the event filter and starts the single-shot timer; a mouse
 * press, Esc or the timeout leads to close(), which undoes all three. The panels delete themselves
 * on closing, so the controller keeps only guarded pointers to them.
 */
#include "design/CleanScreenController.h"

#include "design/Fonts.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>

namespace kelvo {

namespace {

// One black cover for one screen, with the hint centred 48 above its bottom edge.
class CleanPanel : public QWidget
{
public:
    explicit CleanPanel(QScreen *screen)
        : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    {
        setObjectName(QStringLiteral("cleanScreenPanel"));
        // The panel has no parent, so closing it is what frees it; the controller's QPointer then
        // turns null by itself.
        setAttribute(Qt::WA_DeleteOnClose);
        QPalette pal = palette();
        pal.setColor(QPalette::Window, Qt::black);
        setPalette(pal);
        setAutoFillBackground(true);
        setCursor(Qt::BlankCursor);
        m_hint = new QLabel(QString::fromUtf8(CleanScreenController::kHint), this);
        m_hint->setObjectName(QStringLiteral("cleanScreenHint"));
        m_hint->setTextFormat(Qt::PlainText);
        m_hint->setFont(Fonts::system(13));
        QPalette hint = m_hint->palette();
        hint.setColor(QPalette::WindowText, QColor(192, 192, 192));
        m_hint->setPalette(hint);
        // The hint gets its final size here, before the geometry is set, because resizeEvent()
        // positions it from that size.
        m_hint->adjustSize();
        setScreen(screen);
        setGeometry(screen->geometry());
    }
    QLabel *hint() const { return m_hint; }

protected:
    void resizeEvent(QResizeEvent *) override
    {
        // On a panel 1080 high with a hint 16 high, the top of the hint lands at 1080 - 48 - 16 =
        // 1016.
        m_hint->move((width() - m_hint->width()) / 2,
                     height() - CleanScreenController::kHintBottom - m_hint->height());
    }

private:
    QLabel *m_hint;
};

} // namespace

CleanScreenController &CleanScreenController::shared()
{
    // Allocated once and never deleted, so its destructor does not run during static destruction
    // at exit.
    static CleanScreenController *instance = new CleanScreenController;
    return *instance;
}

CleanScreenController::CleanScreenController(QObject *parent) : QObject(parent)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &CleanScreenController::close);
}

CleanScreenController::~CleanScreenController()
{
    close();
}

QList<QWidget *> CleanScreenController::panels() const
{
    QList<QWidget *> out;
    // Panels that were closed and deleted some other way have become null and are left out.
    for (const auto &p : m_panels)
        if (p)
            out << p;
    return out;
}

void CleanScreenController::show()
{
    // Ends a running round first, so a second call does not stack new panels over the old ones.
    close();
    m_on = true;
    for (QScreen *screen : QGuiApplication::screens()) {
        auto *panel = new CleanPanel(screen);
        panel->showFullScreen();
        panel->raise();
        panel->activateWindow();
        m_panels << panel;
    }
    // Every click and key press of the app comes here first while the mode is on.
    qApp->installEventFilter(this);
    m_timer.start(m_durationMs);
}

// May be called at any time, also from the destructor, when the application object can already be
// gone; hence the check of qApp.
void CleanScreenController::close()
{
    if (qApp)
        qApp->removeEventFilter(this);
    m_timer.stop();
    for (const auto &panel : std::as_const(m_panels))
        if (panel)
            panel->close();
    m_panels.clear();
    m_on = false;
}

bool CleanScreenController::eventFilter(QObject *, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        close();
        return true;
    case QEvent::KeyPress:
        if (static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape)
            close();
        // Other keys are swallowed too, but do not end the mode.
        return true;
    case QEvent::MouseButtonRelease:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Wheel:
        return true;
    // Paint, timer and other events must pass, or the panels themselves would not be drawn.
    default:
        return false;
    }
}

} // namespace kelvo
