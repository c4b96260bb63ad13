// A bare Qt window repainting a 1180 × 760 gradient at Kelvo's frame interval: what the toolkit
// alone costs at idle, for bench/idle-cost.sh to set beside Kelvo.
#include <QApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QTimer>
#include <QWidget>

namespace {

class GradientWindow : public QWidget
{
public:
    GradientWindow()
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
        resize(1180, 760);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        QLinearGradient sky(0, 0, 0, height());
        sky.setColorAt(0, QColor(74, 128, 200));
        sky.setColorAt(0.5, QColor(170, 205, 235));
        sky.setColorAt(1, QColor(74, 128, 200));
        p.fillRect(rect(), sky);
    }
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // The frame interval in milliseconds (Kelvo's default theme: 125).
    const int interval = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 125;
    GradientWindow window;
    window.setWindowTitle(QStringLiteral("Reference window"));
    window.show();
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, &window, qOverload<>(&QWidget::update));
    timer.start(interval > 0 ? interval : 125);
    return app.exec();
}
