#include "app/KelvoApp.h"
#include "platform/AtomicFile.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    // A file-size limit must make a save fail, not end Kelvo.
    kelvo::AtomicFile::ignoreFileSizeSignal();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kelvo"));
    QApplication::setOrganizationName(QStringLiteral("Kelvo"));
    QApplication::setApplicationVersion(QStringLiteral(KELVO_VERSION));

    kelvo::KelvoApp kelvo;
    return kelvo.exec();
}
