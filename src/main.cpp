#include <QApplication>
#include <QMainWindow>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kelvo"));
    QApplication::setOrganizationName(QStringLiteral("Kelvo"));
    QApplication::setApplicationVersion(QStringLiteral(KELVO_VERSION));

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Kelvo"));
    window.resize(1180, 760);
    window.show();
    return app.exec();
}
